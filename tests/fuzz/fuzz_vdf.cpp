// Reads arbitrary bytes as Steam's KeyValues text (libraryfolders.vdf,
// appmanifest_<id>.acf).

#include "tests/fuzz/launcherfuzz.h"

using namespace fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        checkValues(discovery::readVdf(textOf(data, size)));
    } catch (const discovery::LauncherFileError&) {
    }
    return 0;
}
