#include "base/buffersearch.h"

#include "base/text.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace base {
namespace {

// The ASCII case folding of base/text.h, on bytes: letters in upper case.
constexpr std::uint8_t foldByte(std::uint8_t c)
{
    return static_cast<std::uint8_t>(base::foldAscii(static_cast<char>(c)));
}

constexpr bool isAsciiLetter(std::uint8_t c)
{
    return foldByte(c) >= 'A' && foldByte(c) <= 'Z';
}

} // namespace

const std::uint8_t* BufferSearch::first(const std::uint8_t* start, std::size_t count, std::string_view pattern,
                                        bool foldCase)
{
    m_pattern.assign(pattern);
    m_foldCase = foldCase;
    m_usable = !pattern.empty() && pattern.size() <= kMaxPattern;
    if (m_usable) {
        const std::size_t len = pattern.size();
        m_skip.fill(len);
        for (std::size_t i = 0; i + 1 < len; ++i) {
            const std::size_t shift = len - 1 - i;
            const auto c = static_cast<std::uint8_t>(pattern[i]);
            if (c == '?') {
                m_skip.fill(shift);
            } else if (foldCase && isAsciiLetter(c)) {
                m_skip[foldByte(c)] = shift;
                m_skip[static_cast<std::uint8_t>(foldByte(c) | 0x20)] = shift;
            } else {
                m_skip[c] = shift;
            }
        }
    }
    return next(start, count);
}

const std::uint8_t* BufferSearch::next(const std::uint8_t* start, std::size_t count) const
{
    const std::size_t len = m_pattern.size();
    if (!m_usable || start == nullptr || count < len)
        return nullptr;
    const auto* pat = reinterpret_cast<const std::uint8_t*>(m_pattern.data());
    const std::size_t last = len - 1;
    for (std::size_t pos = 0; pos + len <= count; pos += m_skip[start[pos + last]]) {
        std::size_t j = len;
        while (j > 0) {
            const std::uint8_t p = pat[j - 1];
            const std::uint8_t s = start[pos + j - 1];
            if (p != '?' && p != s && !(m_foldCase && foldByte(p) == foldByte(s)))
                break;
            --j;
        }
        if (j == 0)
            return start + pos;
    }
    return nullptr;
}

namespace {

// Skipping runs of 64 bytes in which no byte equals `needle` after OR-ing
// `fold` into it: the filter that cheaply rules out most positions.
constexpr std::size_t kBlock = 64;

struct BlockFilter {
    std::uint8_t needle;
    std::uint8_t fold;

    bool passes(std::uint8_t b) const { return static_cast<std::uint8_t>(b | fold) == needle; }
};

#if defined(__SSE2__)
bool blockHasCandidateSse2(const std::uint8_t* at, const BlockFilter& f)
{
    const __m128i needle = _mm_set1_epi8(static_cast<char>(f.needle));
    const __m128i fold = _mm_set1_epi8(static_cast<char>(f.fold));
    const auto hits = [&](std::size_t i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i));
        return _mm_cmpeq_epi8(_mm_or_si128(v, fold), needle);
    };
    return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(hits(0), hits(16)), _mm_or_si128(hits(32), hits(48)))) != 0;
}
#endif

#if !defined(__SSE2__)
bool blockHasCandidatePlain(const std::uint8_t* at, const BlockFilter& f)
{
    for (std::size_t i = 0; i < kBlock; ++i) {
        if (f.passes(at[i]))
            return true;
    }
    return false;
}
#endif

// Moves `end` down by whole blocks while the block below it has no candidate;
// `base` + position is the filter byte of a position.
template <bool (*HasCandidate)(const std::uint8_t*, const BlockFilter&)>
std::size_t skipDown(const std::uint8_t* base, std::size_t lo, std::size_t end, const BlockFilter& f)
{
    while (end - lo >= kBlock && !HasCandidate(base + end - kBlock, f))
        end -= kBlock;
    return end;
}

// Moves `begin` up by whole blocks while the block from it has no candidate.
template <bool (*HasCandidate)(const std::uint8_t*, const BlockFilter&)>
std::size_t skipUp(const std::uint8_t* base, std::size_t begin, std::size_t end, const BlockFilter& f)
{
    while (end - begin >= kBlock && !HasCandidate(base + begin, f))
        begin += kBlock;
    return begin;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define DUSKMOOR_HAVE_AVX2 1
__attribute__((target("avx2"))) bool blockHasCandidateAvx2(const std::uint8_t* at, const BlockFilter& f)
{
    const __m256i needle = _mm256_set1_epi8(static_cast<char>(f.needle));
    const __m256i fold = _mm256_set1_epi8(static_cast<char>(f.fold));
    const __m256i a = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), fold);
    const __m256i b = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32)), fold);
    return _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(a, needle), _mm256_cmpeq_epi8(b, needle))) != 0;
}

__attribute__((target("avx2"))) std::size_t skipDownAvx2(const std::uint8_t* base, std::size_t lo, std::size_t end,
                                                          const BlockFilter& f)
{
    while (end - lo >= kBlock && !blockHasCandidateAvx2(base + end - kBlock, f))
        end -= kBlock;
    return end;
}

__attribute__((target("avx2"))) std::size_t skipUpAvx2(const std::uint8_t* base, std::size_t begin, std::size_t end,
                                                        const BlockFilter& f)
{
    while (end - begin >= kBlock && !blockHasCandidateAvx2(base + begin, f))
        begin += kBlock;
    return begin;
}
#endif

using SkipDown = std::size_t (*)(const std::uint8_t*, std::size_t, std::size_t, const BlockFilter&);
using SkipUp = std::size_t (*)(const std::uint8_t*, std::size_t, std::size_t, const BlockFilter&);

struct Skippers {
    SkipDown down;
    SkipUp up;
};

// The fastest block filter this processor runs, chosen once.
const Skippers& skippers()
{
    static const Skippers chosen = [] {
#if defined(DUSKMOOR_HAVE_AVX2)
        // DUSKMOOR_SEARCH_NO_AVX2 lets the tests run the SSE2 path on any machine.
        if (__builtin_cpu_supports("avx2") && std::getenv("DUSKMOOR_SEARCH_NO_AVX2") == nullptr)
            return Skippers{skipDownAvx2, skipUpAvx2};
#endif
#if defined(__SSE2__)
        return Skippers{skipDown<blockHasCandidateSse2>, skipUp<blockHasCandidateSse2>};
#else
        return Skippers{skipDown<blockHasCandidatePlain>, skipUp<blockHasCandidatePlain>};
#endif
    }();
    return chosen;
}

// One pattern, compared at any position of a buffer.
class Pattern {
public:
    Pattern(std::string_view pattern, bool foldCase) : m_pattern(pattern), m_fold(foldCase)
    {
        // The filter byte: the last one that is not a wildcard.
        for (std::size_t i = m_pattern.size(); i-- > 0;) {
            if (m_pattern[i] != '?') {
                m_filterAt = i;
                break;
            }
        }
        if (m_filterAt != kNone) {
            const auto c = static_cast<std::uint8_t>(m_pattern[m_filterAt]);
            const bool folds = foldCase && isAsciiLetter(c);
            m_filter = {folds ? static_cast<std::uint8_t>(foldByte(c) | 0x20) : c,
                        static_cast<std::uint8_t>(folds ? 0x20 : 0)};
        }
    }

    std::size_t size() const { return m_pattern.size(); }
    bool allWildcards() const { return m_filterAt == kNone; }

    bool matchesAt(const std::uint8_t* at) const
    {
        for (std::size_t i = 0; i < m_pattern.size(); ++i) {
            const auto p = static_cast<std::uint8_t>(m_pattern[i]);
            if (p != '?' && p != at[i] && !(m_fold && foldByte(p) == foldByte(at[i])))
                return false;
        }
        return true;
    }

    // Whether two matches can overlap: some shift by less than the length at
    // which the pattern agrees with itself.
    bool canOverlap() const
    {
        const std::size_t n = m_pattern.size();
        for (std::size_t shift = 1; shift < n; ++shift) {
            bool agrees = true;
            for (std::size_t i = 0; agrees && i + shift < n; ++i) {
                const auto a = static_cast<std::uint8_t>(m_pattern[i + shift]);
                const auto b = static_cast<std::uint8_t>(m_pattern[i]);
                agrees = a == '?' || b == '?' || a == b || (m_fold && foldByte(a) == foldByte(b));
            }
            if (agrees)
                return true;
        }
        return false;
    }

    // The highest match position in [lo, hi], or kNone.
    std::size_t lastIn(const std::uint8_t* start, std::size_t lo, std::size_t hi) const;
    // The lowest match position in [lo, hi], or kNone.
    std::size_t firstIn(const std::uint8_t* start, std::size_t lo, std::size_t hi) const;

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

private:

    std::string_view m_pattern;
    bool m_fold;
    std::size_t m_filterAt = kNone;
    BlockFilter m_filter{0, 0};
};

std::size_t Pattern::lastIn(const std::uint8_t* start, std::size_t lo, std::size_t hi) const
{
    const std::uint8_t* filterBytes = start + m_filterAt;
    std::size_t p = hi + 1; // one past the next position to test
    while (p > lo) {
        p = skippers().down(filterBytes, lo, p, m_filter);
        const std::size_t stop = p - lo >= kBlock ? p - kBlock : lo;
        while (p > stop) {
            --p;
            if (m_filter.passes(filterBytes[p]) && matchesAt(start + p))
                return p;
        }
    }
    return kNone;
}

std::size_t Pattern::firstIn(const std::uint8_t* start, std::size_t lo, std::size_t hi) const
{
    const std::uint8_t* filterBytes = start + m_filterAt;
    std::size_t p = lo;
    while (p <= hi) {
        p = skippers().up(filterBytes, p, hi + 1, m_filter);
        const std::size_t stop = hi + 1 - p >= kBlock ? p + kBlock : hi + 1;
        for (; p < stop; ++p) {
            if (m_filter.passes(filterBytes[p]) && matchesAt(start + p))
                return p;
        }
    }
    return kNone;
}

} // namespace

// A forward search that resumes after each match finds every match when
// matches cannot overlap, so the last match is the answer and is found
// fastest from the end. When they can overlap, the forward search enters the
// last cluster of overlapping matches at its first match (the match before
// the cluster ends before it), and only that cluster needs a forward pass.
const std::uint8_t* findLastMatch(const std::uint8_t* start, std::size_t count, std::string_view pattern,
                                  bool foldCase)
{
    return LastMatchScan(std::string(pattern), foldCase).result(start, count);
}

namespace {

bool searchable(const std::uint8_t* start, std::size_t count, std::size_t length)
{
    return start != nullptr && length > 0 && length <= BufferSearch::kMaxPattern && count >= length;
}

} // namespace

LastMatchScan::LastMatchScan(std::string pattern, bool foldCase) : m_pattern(std::move(pattern)), m_foldCase(foldCase)
{
}

void LastMatchScan::scanFrom(const std::uint8_t* start, std::size_t count, std::size_t from)
{
    const std::size_t len = m_pattern.size();
    if (!searchable(start, count, len))
        return;
    const Pattern p(m_pattern, m_foldCase);
    if (p.allWildcards())
        return;
    if (m_count != count) {
        m_count = count;
        m_scannedTo = count - len + 1;
        m_last = kNone;
    }
    if (m_last != kNone || from >= m_scannedTo)
        return;
    m_last = p.lastIn(start, from, m_scannedTo - 1);
    m_scannedTo = from;
}

const std::uint8_t* LastMatchScan::result(const std::uint8_t* start, std::size_t count) const
{
    const std::size_t len = m_pattern.size();
    if (!searchable(start, count, len))
        return nullptr;
    const Pattern p(m_pattern, m_foldCase);
    const std::size_t lastStart = count - len;
    if (p.allWildcards())
        return start + lastStart / len * len;
    std::size_t last = m_count == count ? m_last : kNone;
    const std::size_t unscannedTo = m_count == count ? m_scannedTo : lastStart + 1;
    if (last == kNone && unscannedTo > 0)
        last = p.lastIn(start, 0, unscannedTo - 1);
    if (last == kNone || !p.canOverlap())
        return last == kNone ? nullptr : start + last;

    std::size_t first = last;
    while (first > 0) {
        const std::size_t before = p.lastIn(start, first >= len - 1 ? first - (len - 1) : 0, first - 1);
        if (before == Pattern::kNone)
            break;
        first = before;
    }
    for (std::size_t m = first;;) {
        last = m;
        if (m + len > lastStart)
            break;
        m = p.firstIn(start, m + len, lastStart);
        if (m == Pattern::kNone)
            break;
    }
    return start + last;
}

} // namespace base
