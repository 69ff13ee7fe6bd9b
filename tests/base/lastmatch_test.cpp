// findLastMatch must give exactly what a forward search gives that resumes
// after each match, also for patterns that overlap themselves; so must
// LastMatchScan, for a buffer filled from its end down.

#include "base/buffersearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

const std::uint8_t* forwardLast(const std::vector<std::uint8_t>& text, const std::string& pattern, bool fold)
{
    base::BufferSearch search;
    const std::uint8_t* last = nullptr;
    const std::uint8_t* end = text.data() + text.size();
    for (const std::uint8_t* m = search.first(text.data(), text.size(), pattern, fold); m != nullptr;
         m = search.next(m + pattern.size(), static_cast<std::size_t>(end - m) - pattern.size()))
        last = m;
    return last;
}

// A random text and pattern over few distinct bytes, which give many (and
// overlapping) matches: both cases of a letter, a byte that only looks like a
// fold ('@' / '`'), and '?' itself.
struct RandomCase {
    std::vector<std::uint8_t> text;
    std::string pattern;
    bool fold;

    explicit RandomCase(std::mt19937& random)
    {
        const std::string alphabet = "aAbB?@`";
        text.resize(random() % 4 == 0 ? 40 + random() % 400 : random() % 70);
        // Now and then the letters are sparse in a filler byte, so that whole
        // blocks of the search's filter hold no candidate and are skipped.
        const bool sparse = random() % 3 == 0;
        for (auto& b : text)
            b = sparse && random() % 40 != 0 ? std::uint8_t{'.'}
                                             : static_cast<std::uint8_t>(alphabet[random() % alphabet.size()]);
        pattern.resize(1 + random() % 5);
        for (auto& c : pattern)
            c = alphabet[random() % alphabet.size()];
        fold = random() % 4 != 0;
    }

    std::string describe() const
    {
        return "pattern '" + pattern + "' fold " + std::to_string(fold) + " in '" + std::string(text.begin(), text.end())
               + "'";
    }
};

TEST(FindLastMatch, AgreesWithTheForwardSearchOnRandomData)
{
    std::mt19937 random(7);
    int found = 0;
    for (int round = 0; round < 20000; ++round) {
        const RandomCase c(random);
        const std::uint8_t* want = forwardLast(c.text, c.pattern, c.fold);
        const std::uint8_t* got = base::findLastMatch(c.text.data(), c.text.size(), c.pattern, c.fold);
        ASSERT_EQ(got, want) << c.describe();
        found += want != nullptr;
    }
    EXPECT_GT(found, 5000); // the data gave the search something to find
}

TEST(LastMatchScan, AgreesWithTheForwardSearchWhenTheBufferFillsFromTheEnd)
{
    std::mt19937 random(11);
    int found = 0;
    for (int round = 0; round < 20000; ++round) {
        const RandomCase c(random);
        const std::size_t size = c.text.size();
        const auto at = [](std::size_t i) { return static_cast<std::ptrdiff_t>(i); };
        // Bytes not yet in place hold the pattern over and over, so that a
        // scan that looked at them would see matches that are not there.
        std::vector<std::uint8_t> buffer(size);
        for (std::size_t i = 0; i < size; ++i)
            buffer[i] = static_cast<std::uint8_t>(c.pattern[i % c.pattern.size()]);
        base::LastMatchScan scan(c.pattern, c.fold);
        // Stretches of random length from the end; the first few bytes (like
        // the header of a savegame) are left to result().
        const std::size_t leftOver = size == 0 ? 0 : random() % (size / 4 + 1);
        for (std::size_t end = size; end > leftOver;) {
            // Mostly short stretches, some longer than the block filter's 64 bytes.
            const std::size_t length = 1 + (random() % 4 == 0 ? random() % 200 : random() % 40);
            const std::size_t from = std::max(leftOver, end - std::min(end, length));
            std::copy(c.text.begin() + at(from), c.text.begin() + at(end), buffer.begin() + at(from));
            scan.scanFrom(buffer.data(), size, from);
            end = from;
        }
        std::copy(c.text.begin(), c.text.begin() + at(leftOver), buffer.begin());

        const std::uint8_t* want = forwardLast(c.text, c.pattern, c.fold);
        const std::uint8_t* got = scan.result(buffer.data(), size);
        ASSERT_EQ(got == nullptr ? -1 : got - buffer.data(), want == nullptr ? -1 : want - c.text.data())
            << c.describe() << ", " << leftOver << " bytes left over";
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
        EXPECT_EQ(base::findLastMatch(t.data(), t.size(), name), t.data() + at);
        EXPECT_EQ(base::findLastMatch(t.data(), t.size(), name, false), nullptr);
        // A count that ends inside the name does not see it.
        EXPECT_EQ(base::findLastMatch(t.data(), at + name.size() - 1, name), nullptr);
    }
    EXPECT_EQ(base::findLastMatch(text.data(), text.size(), "??"), text.data() + 4998);
    EXPECT_EQ(base::findLastMatch(nullptr, 10, "a"), nullptr);
    EXPECT_EQ(base::findLastMatch(text.data(), text.size(), std::string(257, '?')), nullptr);
}

} // namespace
