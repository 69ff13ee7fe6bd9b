// Reads arbitrary bytes as a Lutris or Bottles file: the reader yields
// values within its bounds or throws LauncherFileError, whatever aliases and
// merges the bytes hold.

#include "tests/fuzz/launcherfuzz.h"

using namespace fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        checkValues(discovery::readYamlMappings(textOf(data, size)));
    } catch (const discovery::LauncherFileError&) {
    }
    return 0;
}
