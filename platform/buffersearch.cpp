#include "platform/buffersearch.h"

#include <cstring>

namespace platform {
namespace {

constexpr std::uint8_t foldAscii(std::uint8_t c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c + ('a' - 'A')) : c;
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
            } else if (foldCase && foldAscii(c) >= 'a' && foldAscii(c) <= 'z') {
                m_skip[foldAscii(c)] = shift;
                m_skip[static_cast<std::uint8_t>(foldAscii(c) - ('a' - 'A'))] = shift;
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
            if (p != '?' && p != s && !(m_foldCase && foldAscii(p) == foldAscii(s)))
                break;
            --j;
        }
        if (j == 0)
            return start + pos;
    }
    return nullptr;
}

namespace {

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
            m_filterFolds = foldCase && foldAscii(c) >= 'a' && foldAscii(c) <= 'z';
            m_filterByte = m_filterFolds ? foldAscii(c) : c;
        }
    }

    std::size_t size() const { return m_pattern.size(); }
    bool allWildcards() const { return m_filterAt == kNone; }

    bool matchesAt(const std::uint8_t* at) const
    {
        for (std::size_t i = 0; i < m_pattern.size(); ++i) {
            const auto p = static_cast<std::uint8_t>(m_pattern[i]);
            if (p != '?' && p != at[i] && !(m_fold && foldAscii(p) == foldAscii(at[i])))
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
                agrees = a == '?' || b == '?' || a == b || (m_fold && foldAscii(a) == foldAscii(b));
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
    static constexpr std::size_t kBlock = 32;
    using Vector = std::uint8_t __attribute__((vector_size(kBlock)));

    // Whether any of the kBlock bytes from `at` passes the filter.
    bool blockHasCandidate(const std::uint8_t* at) const
    {
        Vector v;
        std::memcpy(&v, at, kBlock);
        if (m_filterFolds)
            v |= 0x20;
        const auto hits = v == m_filterByte;
        std::uint64_t lanes[kBlock / 8];
        std::memcpy(lanes, &hits, sizeof lanes);
        return (lanes[0] | lanes[1] | lanes[2] | lanes[3]) != 0;
    }

    bool passesFilter(std::uint8_t b) const
    {
        return (m_filterFolds ? static_cast<std::uint8_t>(b | 0x20) : b) == m_filterByte;
    }

    std::string_view m_pattern;
    bool m_fold;
    std::size_t m_filterAt = kNone;
    bool m_filterFolds = false;
    std::uint8_t m_filterByte = 0;
};

std::size_t Pattern::lastIn(const std::uint8_t* start, std::size_t lo, std::size_t hi) const
{
    std::size_t p = hi + 1; // one past the next position to test
    while (p > lo) {
        // Whole blocks of filter bytes while there are kBlock positions left.
        if (p - lo >= kBlock && !blockHasCandidate(start + p - kBlock + m_filterAt)) {
            p -= kBlock;
            continue;
        }
        const std::size_t stop = p - lo >= kBlock ? p - kBlock : lo;
        while (p > stop) {
            --p;
            if (passesFilter(start[p + m_filterAt]) && matchesAt(start + p))
                return p;
        }
    }
    return kNone;
}

std::size_t Pattern::firstIn(const std::uint8_t* start, std::size_t lo, std::size_t hi) const
{
    std::size_t p = lo;
    while (p <= hi) {
        if (hi - p + 1 >= kBlock && !blockHasCandidate(start + p + m_filterAt)) {
            p += kBlock;
            continue;
        }
        const std::size_t stop = hi - p + 1 >= kBlock ? p + kBlock : hi + 1;
        for (; p < stop; ++p) {
            if (passesFilter(start[p + m_filterAt]) && matchesAt(start + p))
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
    const std::size_t len = pattern.size();
    if (start == nullptr || len == 0 || len > BufferSearch::kMaxPattern || count < len)
        return nullptr;
    const Pattern p(pattern, foldCase);
    const std::size_t lastStart = count - len;
    if (p.allWildcards())
        return start + lastStart / len * len;
    std::size_t last = p.lastIn(start, 0, lastStart);
    if (last == Pattern::kNone || !p.canOverlap())
        return last == Pattern::kNone ? nullptr : start + last;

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

} // namespace platform
