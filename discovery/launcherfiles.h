#pragma once
// Readers for the settings files of the game launchers that keep Wine
// prefixes: Steam's KeyValues text (libraryfolders.vdf), read by our own
// reader since no library of the system reads it; the YAML of Lutris and
// Bottles through libyaml (Linux, where those launchers live); Heroic's JSON
// through nlohmann. Each throws LauncherFileError, with the line where it
// knows it, for what it cannot read.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace discovery {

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
