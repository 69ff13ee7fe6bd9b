#pragma once
// Small readers for the settings files of the game launchers that keep Wine
// prefixes: Steam's KeyValues text (libraryfolders.vdf) and the plain YAML
// of Lutris and Bottles. Each reads only what finding the game needs and
// throws LauncherFileError, with the line, for what it cannot read.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace savegame {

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
// with // comments and [$CONDITION] marks (ignored).
std::vector<KeyedValue> readVdf(std::string_view text);

// A YAML document of nested block mappings with plain, single- and
// double-quoted scalars. Sequences, block scalars and flow collections are
// passed over; what lies inside them is not returned.
std::vector<KeyedValue> readYamlMappings(std::string_view text);

// The value under exactly `keys` (names compared ignoring ASCII case), or
// nothing.
const std::string* findValue(const std::vector<KeyedValue>& values, const std::vector<std::string_view>& keys);

} // namespace savegame
