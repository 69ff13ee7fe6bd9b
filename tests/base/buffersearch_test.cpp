// The forward buffer search, checked against a plain byte-by-byte search on
// random data, plus the limits that give no match.

#include "base/buffersearch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using base::BufferSearch;

// The string_view made from a literal ends at its first zero byte, so data holding 0x00, like the
// high bytes alphabet below, has to be given as a Bytes list instead.
Bytes bytesOf(std::string_view s)
{
    return Bytes(s.begin(), s.end());
}

// Written out by hand so that the result depends on no locale: 'Z' (0x5A) becomes 'z' (0x7A),
// while '@' (0x40) and 0xC9 come back unchanged.
std::uint8_t lowerAscii(std::uint8_t c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c - 'A' + 'a') : c;
}

// The wildcard works on the pattern's side alone. A '?' in the text is an ordinary byte, so
// pattern 'a' does not match it, with or without folding.
bool byteMatches(std::uint8_t p, std::uint8_t s, bool foldCase)
{
    return p == '?' || p == s || (foldCase && lowerAscii(p) == lowerAscii(s));
}

// Every place in turn, every byte compared: slow and obviously right.
const std::uint8_t* referenceSearch(const std::uint8_t* start, std::size_t count, std::string_view pattern,
                                    bool foldCase)
{
    const std::size_t len = pattern.size();
    // An empty pattern must be refused here, because the loop below would report it as a match at
    // the very start.
    if (start == nullptr || len == 0 || len > BufferSearch::kMaxPattern || count < len)
        return nullptr;
    // Adding len to pos, rather than subtracting it from count, cannot wrap below zero. With count
    // 6 and len 2 the places tried are 0 to 4.
    for (std::size_t pos = 0; pos + len <= count; ++pos) {
        std::size_t j = 0;
        while (j < len && byteMatches(static_cast<std::uint8_t>(pattern[j]), start[pos + j], foldCase))
            ++j;
        if (j == len)
            return start + pos;
    }
    return nullptr;
}

// Comparing offsets instead of pointers makes a failure print a position, with -1 for no match.
// The pointer must be null or lie within buf.
std::ptrdiff_t offsetIn(const Bytes& buf, const std::uint8_t* p)
{
    return p == nullptr ? -1 : p - buf.data();
}

// ---------------------------------------------------------------- against the reference

struct Alphabet {
    const char* what;
    Bytes bytes;
};

// googletest finds this by argument lookup, so it has to stay in the namespace of Alphabet. It
// names the parameter in the test output instead of dumping the bytes.
void PrintTo(const Alphabet& a, std::ostream* os)
{
    *os << a.what;
}

class SearchAgainstReference : public testing::TestWithParam<Alphabet> {};

TEST_P(SearchAgainstReference, FirstAndEveryContinuationAgree)
{
    const Bytes& alphabet = GetParam().bytes;
    // A fixed seed makes a failing trial repeatable. Adding the alphabet's size gives the five
    // alphabets, all of different sizes, different random sequences.
    std::mt19937 rng(20240611u + static_cast<unsigned>(alphabet.size()));
    // Gives 0 to n - 1, and n must be at least 1: for 0 the upper bound would wrap to the largest
    // size_t. The callers below guard their ranges for this reason.
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };

    for (int trial = 0; trial < 1500; ++trial) {
        Bytes buf(pick(200));
        for (auto& b : buf)
            b = alphabet[pick(alphabet.size())];

        // Half the patterns are cut from the buffer, with letters flipped and
        // bytes turned into '?', so that matches are common.
        std::string pattern;
        // Lengths are 1 to 6, and 1 to 40 in every tenth trial. Those trials have even numbers, so
        // their long patterns are cut from the buffer whenever it is long enough.
        const std::size_t len = 1 + pick(trial % 10 == 0 ? 40 : 6);
        if (trial % 2 == 0 && buf.size() >= len) {
            // The + 1 lets the cut end exactly at the buffer's end: with 10 bytes and len 4, from
            // is 0 to 6.
            const std::size_t from = pick(buf.size() - len + 1);
            for (std::size_t i = 0; i < len; ++i) {
                auto c = static_cast<char>(buf[from + i]);
                // A quarter of the bytes become wildcards, and about half of the remaining
                // lower-case letters are raised. Without folding, a raised letter can turn the cut
                // into a pattern that no longer matches.
                if (pick(4) == 0)
                    c = '?';
                else if (pick(2) == 0 && c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
                pattern += c;
            }
        } else {
            for (std::size_t i = 0; i < len; ++i)
                pattern += pick(6) == 0 ? '?' : static_cast<char>(alphabet[pick(alphabet.size())]);
        }

        // Folding is off in every third trial. As 3 and 2 share no factor, both kinds of pattern
        // meet both modes.
        const bool fold = trial % 3 != 0;
        const std::size_t off = buf.empty() ? 0 : pick(buf.size() / 4 + 1);
        // The searched part often stops short of the buffer's end, so a search that reads past
        // count can find a match the reference does not. With 100 bytes and off 20, up to 19 of
        // the remaining 80 are dropped, leaving 61 to 80.
        const std::size_t count = buf.size() - off - (buf.size() > off ? pick(buf.size() - off) / 4 : 0);
        const std::uint8_t* start = buf.data() + off;
        SCOPED_TRACE(testing::Message() << "trial " << trial << " pattern \"" << pattern << "\" fold " << fold
                                        << " size " << buf.size() << " off " << off << " count " << count);

        BufferSearch search;
        const std::uint8_t* found = search.first(start, count, pattern, fold);
        ASSERT_EQ(offsetIn(buf, found), offsetIn(buf, referenceSearch(start, count, pattern, fold)));

        // Resume after each match, as the load does, then once more one byte
        // after a match, where overlapping matches are found.
        const std::uint8_t* end = start + count;
        // The loop ends because the pattern has at least one byte, so each pass moves the start of
        // the search forward.
        while (found != nullptr) {
            // This probe is compared but not followed: the loop goes on from found, so next() must
            // depend on its arguments and the pattern, not on where it last searched.
            const std::uint8_t* overlapFrom = found + 1;
            const auto overlapCount = static_cast<std::size_t>(end - overlapFrom);
            ASSERT_EQ(offsetIn(buf, search.next(overlapFrom, overlapCount)),
                      offsetIn(buf, referenceSearch(overlapFrom, overlapCount, pattern, fold)));

            const std::uint8_t* from = found + pattern.size();
            // A match that ends at the end of the range leaves a rest of 0, which next() must take
            // as no match.
            const auto rest = static_cast<std::size_t>(end - from);
            const std::uint8_t* again = search.next(from, rest);
            ASSERT_EQ(offsetIn(buf, again), offsetIn(buf, referenceSearch(from, rest, pattern, fold)));
            found = again;
        }
    }
}

// The alphabets pair bytes that differ by 0x20, as 'A' and 'a' do, but must not fold: '@' with
// '`', or 0xC9 with 0xE9. The two-byte alphabet makes overlapping matches frequent.
INSTANTIATE_TEST_SUITE_P(
    Alphabets, SearchAgainstReference,
    testing::Values(Alphabet{"letters in both cases and '?'", bytesOf("aAbB?")},
                    Alphabet{"letters beside the bytes that must not fold", bytesOf("aAzZ@`[{]}\\|^~_\x7f")},
                    Alphabet{"high bytes", Bytes{0xC9, 0xE9, 0xC4, 0xE4, 0x80, 0xFF, 0x00, 'e', 'E', '?'}},
                    Alphabet{"two bytes", bytesOf("xX")},
                    Alphabet{"every byte",
                             [] {
                                 Bytes all(256);
                                 // The counter is wider than a byte on purpose, since a uint8_t
                                 // would wrap from 255 to 0 and never reach 256.
                                 for (std::size_t i = 0; i < all.size(); ++i)
                                     all[i] = static_cast<std::uint8_t>(i);
                                 return all;
                             }()}));

// ---------------------------------------------------------------- case folding

TEST(BufferSearch, FoldsTheAsciiLettersOnly)
{
    // Most of the rows that must fail pair bytes exactly 0x20 apart, which a fold that merely
    // flips that bit would wrongly accept. The row 'a' against '?' checks that the text holds no
    // wildcards.
    const struct {
        std::uint8_t pattern;
        std::uint8_t text;
        bool matches;
    } cases[] = {
        {'A', 'a', true},   {'a', 'A', true},   {'Z', 'z', true},   {'z', 'Z', true},   {'m', 'M', true},
        {'@', '`', false},  {'`', '@', false},  {'[', '{', false},  {'{', '[', false},  {']', '}', false},
        {'\\', '|', false}, {'^', '~', false},  {'_', 0x7F, false}, {0xC9, 0xE9, false}, {0xE9, 0xC9, false},
        {0xC4, 0xE4, false}, {0xD6, 0xF6, false}, {'a', '?', false}, {'?', 0x00, true}, {'?', 0xFF, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pattern 0x" << std::hex << int{c.pattern} << " text 0x" << int{c.text});
        // The byte in the middle of a longer pattern, and as its last byte,
        // where the skip table decides.
        const std::string pattern{'x', static_cast<char>(c.pattern), 'y', static_cast<char>(c.pattern)};
        const Bytes text{'.', 'x', c.text, 'y', c.text, '.'};
        BufferSearch search;
        // The call without a fourth argument relies on folding being the default, which the letter
        // rows confirm.
        EXPECT_EQ(search.first(text.data(), text.size(), pattern) != nullptr, c.matches);
        // No row has equal bytes, so with folding off just the two '?' rows may match.
        EXPECT_EQ(search.first(text.data(), text.size(), pattern, false) != nullptr, c.pattern == '?' || c.pattern == c.text);
    }
}

// ---------------------------------------------------------------- limits

TEST(BufferSearch, LimitsThatGiveNoMatch)
{
    const Bytes buf = bytesOf("xxabyy");
    BufferSearch search;

    EXPECT_EQ(search.first(nullptr, 6, "ab"), nullptr);
    EXPECT_EQ(search.next(nullptr, 6), nullptr);
    EXPECT_EQ(search.first(buf.data(), 0, "a"), nullptr);
    EXPECT_EQ(search.first(buf.data(), buf.size(), ""), nullptr);
    // This must directly follow the search for the empty pattern, because next() uses whatever the
    // last first() left behind.
    EXPECT_EQ(search.next(buf.data(), buf.size()), nullptr) << "an empty pattern stays unusable";
    EXPECT_EQ(search.first(buf.data(), 1, "xx"), nullptr) << "count shorter than the pattern";
    // The match at 2 ends at 4: a count of 3 must not see it, 4 must.
    EXPECT_EQ(search.first(buf.data(), 3, "ab"), nullptr);
    EXPECT_EQ(search.first(buf.data(), 4, "ab"), buf.data() + 2);
    // Nothing before the start is looked at.
    EXPECT_EQ(search.first(buf.data() + 2, 4, "a?"), buf.data() + 2);
    // From offset 3 the bytes are b, y, y. The match at 2 lies one byte before the start and must
    // stay unseen.
    EXPECT_EQ(search.first(buf.data() + 3, 3, "a?"), nullptr);
}

TEST(BufferSearch, NextBeforeAnyFirstFindsNothing)
{
    const Bytes buf = bytesOf("aaaa");
    // Being const, the object also makes this test compile only while next() is a const method.
    const BufferSearch search;
    EXPECT_EQ(search.next(buf.data(), buf.size()), nullptr);
}

TEST(BufferSearch, PatternOf256BytesIsTheLongest)
{
    Bytes buf(300, 'q');
    BufferSearch search;
    const std::string longest(256, 'Q');
    EXPECT_EQ(search.first(buf.data(), buf.size(), longest), buf.data());
    // 44 + 256 is 300, so this match ends exactly at the buffer's end. One byte further on, 255
    // bytes are left, one too few.
    EXPECT_EQ(search.next(buf.data() + 44, 256), buf.data() + 44);
    EXPECT_EQ(search.next(buf.data() + 45, 255), nullptr);

    const std::string tooLong(257, 'q');
    EXPECT_EQ(search.first(buf.data(), buf.size(), tooLong), nullptr);
    // A refused pattern must also replace the earlier one: had the 256 letters stayed in force,
    // this call would match at 0.
    EXPECT_EQ(search.next(buf.data(), buf.size()), nullptr);
    // Wildcards would match everywhere, so here nothing but the length can cause the refusal.
    EXPECT_EQ(search.first(buf.data(), buf.size(), std::string(257, '?')), nullptr);
}

// ---------------------------------------------------------------- continuation

TEST(BufferSearch, NextContinuesWithThePatternOfTheLastFirst)
{
    // The matches for "ab" lie at 0, 6 and 12, those for "cd" at 3 and 9.
    const Bytes buf = bytesOf("ab.cd.AB.CD.aB");
    BufferSearch search;
    ASSERT_EQ(search.first(buf.data(), buf.size(), "ab"), buf.data());
    EXPECT_EQ(search.next(buf.data() + 2, buf.size() - 2), buf.data() + 6);
    EXPECT_EQ(search.next(buf.data() + 8, buf.size() - 8), buf.data() + 12);
    EXPECT_EQ(search.next(buf.data() + 14, 0), nullptr);

    // A new first() replaces the pattern, so the next() calls after it must find "cd" and no
    // longer "ab".
    ASSERT_EQ(search.first(buf.data(), buf.size(), "cd"), buf.data() + 3);
    EXPECT_EQ(search.next(buf.data() + 5, buf.size() - 5), buf.data() + 9);
    EXPECT_EQ(search.next(buf.data() + 11, buf.size() - 11), nullptr);

    // The folding mode of the last first() holds too.
    ASSERT_EQ(search.first(buf.data(), buf.size(), "AB", false), buf.data() + 6);
    // "aB" at 12 would match if next() went back to folding.
    EXPECT_EQ(search.next(buf.data() + 8, buf.size() - 8), nullptr);
}

TEST(BufferSearch, ResumingAfterAMatchSkipsOverlaps)
{
    // Two equal letters in a run of three: only the start of the run.
    const Bytes buf = bytesOf("..aaa..");
    BufferSearch search;
    const std::uint8_t* m = search.first(buf.data(), buf.size(), "AA");
    ASSERT_EQ(m, buf.data() + 2);
    // From offset 4 one 'a' is left, too few for the pattern. From offset 3 the overlapping pair
    // is still there.
    EXPECT_EQ(search.next(m + 2, static_cast<std::size_t>(buf.data() + buf.size() - (m + 2))), nullptr);
    EXPECT_EQ(search.next(m + 1, static_cast<std::size_t>(buf.data() + buf.size() - (m + 1))), buf.data() + 3);
}

} // namespace
