// Reads arbitrary bytes as Steam's binary KeyValues (shortcuts.vdf), both as
// values and as the shortcuts they name.

#include "tests/fuzz/launcherfuzz.h"

using namespace fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        checkValues(discovery::readBinaryVdf(textOf(data, size)));
        for (const discovery::SteamShortcut& s : discovery::readSteamShortcuts(textOf(data, size))) {
            require(!s.name.empty(), "a shortcut without a name");
            checkName(s.name);
        }
    } catch (const discovery::LauncherFileError&) {
    }
    return 0;
}
