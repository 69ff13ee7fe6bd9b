#pragma once
// Readers for the settings files of the game launchers that keep Wine
// prefixes: Steam's KeyValues text (libraryfolders.vdf), read by our own
// reader since no library of the system reads it; the YAML of Lutris and
// Bottles through libyaml (Linux, where those launchers live); Heroic's JSON
// through nlohmann. Each throws LauncherFileError, with the line where it
// knows it, for what it cannot read.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace discovery {

// Every reader's bounds. Sections, mappings, aliases and merges nest at
// most this deep: a launcher writes three or four levels.
inline constexpr std::size_t kMaxReaderDepth = 64;
// Values in one file, aliases counted each time they are followed: a file
// of a few hundred shortcuts holds some thousand.
inline constexpr std::size_t kMaxReaderValues = 100000;
// Bytes of one name or value: a path is at most 4,096.
inline constexpr std::size_t kMaxReaderText = 64u << 10;

class LauncherFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One value of a nested file, with the keys of the sections that hold it:
// {"libraryfolders", "1", "path"} -> "/mnt/games/SteamLibrary".
struct KeyedValue {
    std::vector<std::string> keys;
    std::string value;
};

// Steam's KeyValues text: "key" "value" pairs and "key" { ... } sections,
// with // comments and [$CONDITION] marks (ignored); a byte-order mark at
// the start is passed over.
std::vector<KeyedValue> readVdf(std::string_view text);

// Steam's binary KeyValues (userdata/<user>/config/shortcuts.vdf): each
// entry a type byte and a NUL-ended key, then its value: 0x00 a section of
// entries up to 0x08, 0x01 a NUL-ended text, 0x02 a 32-bit little-endian
// number (given as its unsigned decimal text), 0x03 a 32-bit float and 0x07
// a 64-bit number (both passed over). Throws LauncherFileError with the
// byte offset for what it cannot read.
std::vector<KeyedValue> readBinaryVdf(std::string_view bytes);

// A game that is not Steam's, added to Steam's library: its name and the
// number Steam gives it, which names its prefix (compatdata/<appId>).
struct SteamShortcut {
    std::uint32_t appId = 0;
    std::string name;
};
// The shortcuts of a shortcuts.vdf that name both; the others are left out.
std::vector<SteamShortcut> readSteamShortcuts(std::string_view bytes);

#ifndef _WIN32
// The text values of the first YAML document's nested mappings, as a YAML
// loader reads them: folded and quoted values joined, escapes decoded,
// aliases followed. Values inside sequences, and plain values that YAML
// reads as no text (null, true, 12), are left out.
std::vector<KeyedValue> readYamlMappings(std::string_view text);
#endif

// Heroic's GamesConfig/<game>.json: {"<game>": {"winePrefix": "...", ...}}.
// The games and their prefixes, in the file's order, those without one left
// out. A lone surrogate escape or a number past a double's range elsewhere
// in the file does not stop the reading: Heroic's own reader takes them.
struct HeroicGame {
    std::string game;
    std::string winePrefix;
};
std::vector<HeroicGame> readHeroicGamesConfig(std::string_view text);

// The value under exactly `keys` (names compared ignoring ASCII case), or
// nothing.
const std::string* findValue(const std::vector<KeyedValue>& values, const std::vector<std::string_view>& keys);

} // namespace discovery
