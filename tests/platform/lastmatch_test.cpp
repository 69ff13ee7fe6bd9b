// findLastMatch must give exactly what a forward search gives that resumes
// after each match, also for patterns that overlap themselves.

#include "platform/buffersearch.h"

#include <gtest/gtest.h>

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
