#include "platform/buffersearch.h"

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

const std::uint8_t* findLastMatch(const std::uint8_t* start, std::size_t count, std::string_view pattern,
                                  bool foldCase)
{
    BufferSearch search;
    const std::uint8_t* last = nullptr;
    const std::uint8_t* end = start + count;
    for (const std::uint8_t* m = search.first(start, count, pattern, foldCase); m != nullptr;
         m = search.next(m + pattern.size(), static_cast<std::size_t>(end - m) - pattern.size()))
        last = m;
    return last;
}

} // namespace platform
