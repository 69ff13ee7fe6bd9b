#pragma once
// A second, deliberately plain account of what loading a savegame finds:
// the header texts, the last non-overlapping match of each name (a byte-by-
// byte comparison, no skip table), the chain of positions for names that are
// missing, the player-slot rules (read as what they decide, not step by
// step) and whether every record lies in the file.
// The fuzz targets hold the real load against it.

#include <cstdint>
#include <span>
#include <string>

// The models are not what is being fuzzed: their branches would only
// lead the fuzzer astray and cost it time.
#if defined(__clang__)
#define DUSKMOOR_MODEL __attribute__((no_sanitize("coverage")))
#else
#define DUSKMOOR_MODEL
#endif

namespace fuzzing {

struct LoadModel {
    bool loads = false;          // runs to its end
    bool textTooLong = false;    // stopped by the title or the player's name
    std::string title;           // as shown: up to the first NUL of the copy
    std::string playerName;
    // The text buffers as a fresh load leaves them: the bytes copied, the
    // rest zero.
    std::string titleBuffer = std::string(100, '\0');
    std::string playerNameBuffer = std::string(15, '\0');
    std::int32_t pos[7] = {}; // slots 1..6 after the player-slot rules
    std::int32_t playerNamePos = 0;
    int playerSlot = 0;
};

namespace detail {

DUSKMOOR_MODEL inline std::uint8_t lower(std::uint8_t c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c + 32) : c;
}

DUSKMOOR_MODEL inline bool sameByte(std::uint8_t pattern, std::uint8_t b)
{
    return pattern == '?' || pattern == b || lower(pattern) == lower(b);
}

DUSKMOOR_MODEL inline std::int32_t lastMatch(std::span<const std::uint8_t> file, const std::string& name, std::int32_t otherwise)
{
    if (name.empty() || name.size() > 256)
        return otherwise;
    std::int32_t found = otherwise;
    std::size_t i = 0;
    while (i + name.size() <= file.size()) {
        std::size_t j = 0;
        while (j < name.size() && sameByte(static_cast<std::uint8_t>(name[j]), file[i + j]))
            ++j;
        if (j == name.size()) {
            found = static_cast<std::int32_t>(i);
            i += name.size();
        } else {
            ++i;
        }
    }
    return found;
}

// Copies a header text into `buffer`: the first byte always, then up to and
// including the first NUL; bytes past the end read as NUL. Returns the index
// of that NUL, or -1 when it would not fit the buffer.
DUSKMOOR_MODEL inline int copyText(std::span<const std::uint8_t> file, std::size_t offset, std::string& buffer,
                                   std::string& shown)
{
    const auto at = [&](std::size_t i) -> std::uint8_t { return i < file.size() ? file[i] : 0; };
    std::size_t n = 1;
    while (at(offset + n) != 0)
        ++n;
    if (n >= buffer.size())
        return -1;
    for (std::size_t i = 0; i < n; ++i)
        buffer[i] = static_cast<char>(at(offset + i));
    shown.clear();
    if (at(offset) != 0) {
        for (std::size_t i = 0; i < n; ++i)
            shown += static_cast<char>(at(offset + i));
    }
    return static_cast<int>(n);
}

} // namespace detail

DUSKMOOR_MODEL inline LoadModel modelLoad(std::span<const std::uint8_t> file)
{
    LoadModel m;
    if (file.empty())
        return m;
    if (detail::copyText(file, 81, m.titleBuffer, m.title) < 0) {
        m.textTooLong = true;
        return m;
    }
    const int nameNul = detail::copyText(file, 373, m.playerNameBuffer, m.playerName);
    if (nameNul < 0) {
        m.textTooLong = true;
        return m;
    }
    static const char* const names[] = {"", "galvek", "tessel", "brega", "MIRELA", "hadro", "venka"};
    std::int32_t last = nameNul + 1;
    for (int k = 1; k <= 4; ++k)
        last = m.pos[k] = detail::lastMatch(file, names[k], last);
    last = m.playerNamePos = detail::lastMatch(file, m.playerName, last);
    for (int k = 5; k <= 6; ++k)
        last = m.pos[k] = detail::lastMatch(file, names[k], last);

    // The player-slot rules, read as what they decide. A main character whose
    // name the file lacks took the position searched before it (the Fighter:
    // one below 20); the player plays the last such one, which then stands
    // at the player's name. The player's slot is the highest of the four
    // whose position is then the player's name's, or none.
    const auto lacksName = [&](int k) { return k == 1 ? m.pos[1] < 20 : m.pos[k] == m.pos[k - 1]; };
    for (int k = 4; k >= 1; --k) {
        if (lacksName(k)) {
            m.pos[k] = m.playerNamePos;
            break;
        }
    }
    for (int k = 4; k >= 1 && m.playerSlot == 0; --k) {
        if (m.pos[k] == m.playerNamePos)
            m.playerSlot = k;
    }

    m.loads = true;
    for (int k = 1; k <= 6; ++k) {
        if (m.pos[k] < 0 || static_cast<std::size_t>(m.pos[k]) + 112 > file.size())
            m.loads = false;
    }
    return m;
}

} // namespace fuzzing
