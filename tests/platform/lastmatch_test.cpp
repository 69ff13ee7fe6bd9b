// findLastMatch must give exactly what a forward search gives that resumes
// after each match, also for patterns that overlap themselves; so must
// LastMatchScan, for a buffer filled from its end down.

#include "platform/buffersearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

const std::uint8_t* forwardLast(const std::vector<std::uint8_t>& text, const std::string& pattern, bool fold)
{
    platform::BufferSearch search;
    const std::uint8_t* last = nullptr;
    const std::uint8_t* end = text.data() + text.size();
    for (const std::uint8_t* m = search.first(text.data(), text.size(), pattern, fold); m != nullptr;
         m = search.next(m + pattern.size(), static_cast<std::size_t>(end - m) - pattern.size()))
        last = m;
    return last;
}

TEST(FindLastMatch, AgreesWithTheForwardSearchOnRandomData)
{
    std::mt19937 random(7);
    // Few distinct bytes give many (and overlapping) matches; both cases of a
    // letter, a byte that only looks like a fold ('@' / '`'), and '?' itself.
    const std::string alphabet = "aAbB?@`";
    const std::string patternBytes = "aAbB?@`";
    int found = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::size_t size = random() % 4 == 0 ? 40 + random() % 400 : random() % 70;
        std::vector<std::uint8_t> text(size);
        for (auto& b : text)
            b = static_cast<std::uint8_t>(alphabet[random() % alphabet.size()]);
        std::string pattern(1 + random() % 5, ' ');
        for (auto& c : pattern)
            c = patternBytes[random() % patternBytes.size()];
        const bool fold = random() % 4 != 0;
        const std::uint8_t* want = forwardLast(text, pattern, fold);
        const std::uint8_t* got = platform::findLastMatch(text.data(), text.size(), pattern, fold);
        ASSERT_EQ(got, want) << "pattern '" << pattern << "' fold " << fold << " in '"
                             << std::string(text.begin(), text.end()) << "'";
        found += want != nullptr;
    }
    EXPECT_GT(found, 5000); // the data gave the search something to find
}

TEST(LastMatchScan, AgreesWithTheForwardSearchWhenTheBufferFillsFromTheEnd)
{
    std::mt19937 random(11);
    const std::string alphabet = "aAbB?@`";
    int found = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::size_t size = random() % 3 == 0 ? 40 + random() % 400 : random() % 70;
        std::vector<std::uint8_t> text(size);
        for (auto& b : text)
            b = static_cast<std::uint8_t>(alphabet[random() % alphabet.size()]);
        std::string pattern(1 + random() % 5, ' ');
        for (auto& c : pattern)
            c = alphabet[random() % alphabet.size()];
        const bool fold = random() % 4 != 0;

        // Bytes not yet in place hold the pattern over and over, so that a
        // scan that looked at them would see matches that are not there.
        std::vector<std::uint8_t> buffer(size);
        for (std::size_t i = 0; i < size; ++i)
            buffer[i] = static_cast<std::uint8_t>(pattern[i % pattern.size()]);
        platform::LastMatchScan scan(pattern, fold);
        // Stretches of random length from the end; the last few bytes (like
        // the header of a savegame) are left to result().
        const std::size_t leftOver = size == 0 ? 0 : random() % (size / 4 + 1);
        for (std::size_t end = size; end > leftOver;) {
            const std::size_t from = std::max(leftOver, end - std::min(end, std::size_t{1} + random() % 40));
            std::copy(text.begin() + static_cast<std::ptrdiff_t>(from), text.begin() + static_cast<std::ptrdiff_t>(end),
                      buffer.begin() + static_cast<std::ptrdiff_t>(from));
            scan.scanFrom(buffer.data(), size, from);
            end = from;
        }
        std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(leftOver), buffer.begin());

        const std::uint8_t* want = forwardLast(text, pattern, fold);
        const std::uint8_t* got = scan.result(buffer.data(), size);
        const auto offset = [](const std::uint8_t* p, const std::uint8_t* base) {
            return p == nullptr ? std::ptrdiff_t{-1} : p - base;
        };
        ASSERT_EQ(offset(got, buffer.data()), offset(want, text.data()))
            << "pattern '" << pattern << "' fold " << fold << " in '" << std::string(text.begin(), text.end())
            << "', " << leftOver << " bytes left over";
        found += want != nullptr;
    }
    EXPECT_GT(found, 5000);
}

TEST(FindLastMatch, FindsNamesInLargeBuffersAtEveryAlignment)
{
    std::vector<std::uint8_t> text(5000, 0x90);
    for (std::size_t at : {0u, 1u, 31u, 32u, 33u, 63u, 64u, 2500u, 4990u, 4994u}) {
        SCOPED_TRACE(at);
        std::vector<std::uint8_t> t = text;
        const std::string name = "galvek";
        for (std::size_t i = 0; i < name.size(); ++i)
            t[at + i] = static_cast<std::uint8_t>(i % 2 ? name[i] - 32 : name[i]); // mixed case
        EXPECT_EQ(platform::findLastMatch(t.data(), t.size(), name), t.data() + at);
        EXPECT_EQ(platform::findLastMatch(t.data(), t.size(), name, false), nullptr);
        // A count that ends inside the name does not see it.
        EXPECT_EQ(platform::findLastMatch(t.data(), at + name.size() - 1, name), nullptr);
    }
    EXPECT_EQ(platform::findLastMatch(text.data(), text.size(), "??"), text.data() + 4998);
    EXPECT_EQ(platform::findLastMatch(nullptr, 10, "a"), nullptr);
    EXPECT_EQ(platform::findLastMatch(text.data(), text.size(), std::string(257, '?')), nullptr);
}

} // namespace
