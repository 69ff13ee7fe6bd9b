#pragma once
// Forward search of a pattern in a byte buffer (Boyer-Moore-Horspool).
// '?' in the pattern matches any byte; in the case-folding mode the 26 ASCII
// letters match their other case and no other byte folds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class BufferSearch {
public:
    static constexpr std::size_t kMaxPattern = 256;

    // First entry: sets the pattern, builds its skip table and returns the
    // first match p with start <= p and p + pattern length <= start + count,
    // or nullptr.
    const std::uint8_t* first(const std::uint8_t* start, std::size_t count, std::string_view pattern,
                              bool foldCase = true);

    // Second entry: the same search for the pattern of the last first().
    const std::uint8_t* next(const std::uint8_t* start, std::size_t count) const;

private:
    std::string m_pattern;
    bool m_foldCase = true;
    bool m_usable = false;
    std::array<std::size_t, 256> m_skip{};
};

// The last match of a forward search that resumes after the end of each
// match: the last of the non-overlapping matches, or nullptr.
const std::uint8_t* findLastMatch(const std::uint8_t* start, std::size_t count, std::string_view pattern,
                                  bool foldCase = true);

} // namespace platform
