#pragma once
// What the targets for the launchers' files share: the checks every name
// and value a reader yields must pass, whatever the bytes it read.

#include "tests/fuzz/fuzzsupport.h"

#include "discovery/launcherfiles.h"
#include "discovery/name.h"

#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

// A name as the sidebar shows it: short, whole UTF-8, no control character
// and no mark that turns the text around, and the same when cleaned again.
inline void checkName(std::string_view raw)
{
    const std::string name = discovery::cleanName(raw);
    require(name.size() <= discovery::kMaxNameBytes, "a cleaned name of " + std::to_string(name.size()) + " bytes");
    require(discovery::cleanName(name) == name, "cleaning a clean name changes it");
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        require(c >= 0x20 && c != 0x7F, "a control character in a cleaned name");
        // U+202A..U+202E, U+2066..U+2069 (E2 80 AA..AE, E2 81 A6..A9), U+0085 (C2 85).
        if (c == 0xE2 && i + 2 < name.size()) {
            const auto b = static_cast<unsigned char>(name[i + 1]);
            const auto d = static_cast<unsigned char>(name[i + 2]);
            require(!(b == 0x80 && d >= 0xAA && d <= 0xAE) && !(b == 0x81 && d >= 0xA6 && d <= 0xA9),
                    "a direction override or isolate in a cleaned name");
        }
        require(!(c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) < 0xA0),
                "a C1 control in a cleaned name");
    }
}

// The bounds every reader keeps.
inline void checkValues(const std::vector<discovery::KeyedValue>& values)
{
    require(values.size() <= discovery::kMaxReaderValues, "more values than the limit");
    for (const discovery::KeyedValue& v : values) {
        require(v.keys.size() <= discovery::kMaxReaderDepth + 1, "keys nested past the limit");
        require(v.value.size() <= discovery::kMaxReaderText, "a value past the limit");
        for (const std::string& key : v.keys)
            require(key.size() <= discovery::kMaxReaderText, "a key past the limit");
        checkName(v.value);
    }
}

inline std::string_view textOf(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace fuzzing
