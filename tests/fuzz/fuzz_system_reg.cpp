// Reads arbitrary bytes as a Wine prefix's system.reg and asks it for the
// game's install folder, as a search of the prefixes does: from the line
// where the quick look first found the game's name, which must answer as a
// reading of the whole file does; a path it gives is resolved within the
// prefix's drives.

#include "tests/fuzz/launcherfuzz.h"

#include "base/errors.h"
#include "discovery/gamekey.h"
#include "discovery/wineprefix.h"

using namespace fuzzing;

namespace {

// The answer as one text: the outcome and the value, or the error's message.
std::string answer(const discovery::WinePrefix& prefix, discovery::RegistryStart from)
{
    try {
        const discovery::RegistryRead read = prefix.machineText(discovery::kGameKey, discovery::kInstallValue, from);
        return std::to_string(static_cast<int>(read.outcome)) + ":" + read.text;
    } catch (const discovery::PrefixError& e) {
        return std::string("prefix error: ") + e.what();
    } catch (const base::RegistryTypeError& e) {
        return std::string("type error: ") + e.what();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ScratchDir dir;
    writeBytes(dir.file("system.reg"), {data, size});
    const discovery::WinePrefix prefix(dir.file(""));
    const std::optional<discovery::RegistryStart> mention = prefix.registryMention("DUSKMOOR");
    const std::string whole = answer(prefix, {});
    if (!mention) {
        // The quick look may pass a prefix over only where the key is not.
        require(whole.starts_with("0:"), "a key found in a file the quick look passed over: " + whole);
        return 0;
    }
    require(answer(prefix, *mention) == whole, "read from the first mention, the file answers otherwise");
    const std::string text = "2:";
    if (whole.starts_with(text)) {
        std::string why;
        if (!prefix.hostPath(whole.substr(text.size()), &why))
            require(!why.empty(), "a path refused without a reason");
    }
    return 0;
}
