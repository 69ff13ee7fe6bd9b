// Reads arbitrary bytes as a Wine prefix's system.reg and asks it for the
// game's install folder, as a search of the prefixes does; a path it gives
// is resolved within the prefix's drives.

#include "tests/fuzz/launcherfuzz.h"

#include "base/errors.h"
#include "discovery/gamekey.h"
#include "discovery/wineprefix.h"

using namespace fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ScratchDir dir;
    writeBytes(dir.file("system.reg"), {data, size});
    const discovery::WinePrefix prefix(dir.file(""));
    try {
        const bool mentions = prefix.registryMentions("DUSKMOOR");
        const discovery::RegistryRead read = prefix.machineText(discovery::kGameKey, discovery::kInstallValue);
        // The quick look may pass a prefix over only where the key is not.
        require(mentions || read.outcome == discovery::RegistryRead::Outcome::noKey,
                "a key found in a file the quick look passed over");
        if (read.outcome == discovery::RegistryRead::Outcome::text) {
            std::string why;
            if (!prefix.hostPath(read.text, &why))
                require(!why.empty(), "a path refused without a reason");
        }
    } catch (const discovery::PrefixError&) {
    } catch (const base::RegistryTypeError&) {
    }
    return 0;
}
