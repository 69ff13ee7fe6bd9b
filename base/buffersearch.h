#pragma once
// Forward search of a pattern in a byte buffer (Boyer-Moore-Horspool).
// '?' in the pattern matches any byte; in the case-folding mode the 26 ASCII
// letters match their other case and no other byte folds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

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

// findLastMatch for a buffer that is filled from its end down, a stretch at a
// time: each stretch is searched as soon as it is in place, while its bytes
// are still in the cache, and the search stops at the first match it sees.
class LastMatchScan {
public:
    explicit LastMatchScan(std::string pattern, bool foldCase = true);

    const std::string& pattern() const { return m_pattern; }

    // Bytes [from, count) of the buffer at `start` are in place. Looks at the
    // match positions from `from` up that no earlier call looked at; each
    // call's `from` is below the one before.
    void scanFrom(const std::uint8_t* start, std::size_t count, std::size_t from);

    // With all `count` bytes in place: what findLastMatch gives for them.
    const std::uint8_t* result(const std::uint8_t* start, std::size_t count) const;

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::string m_pattern;
    bool m_foldCase;
    std::size_t m_count = kNone;   // the buffer's length, from the first scan
    std::size_t m_scannedTo = 0;   // match positions from here up are looked at
    std::size_t m_last = kNone;    // the highest match position seen
};

} // namespace base
