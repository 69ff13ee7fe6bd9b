/*
 * Both functions only build strings from registry and install paths; neither reads the registry or
 * the disk.
 */
#include "discovery/gamekey.h"

#include "base/text.h"

namespace discovery {

std::string keyPathInView(std::string_view keyPath, platform::RegistryView view)
{
    if (view == platform::RegistryView::bits64)
        return std::string(keyPath);
    constexpr std::string_view kSoftware = "Software\\";
    if (keyPath.size() <= kSoftware.size() || !base::equalsIgnoringAsciiCase(keyPath.substr(0, kSoftware.size()), kSoftware))
        return {};
    // The caller's spelling of the first part is kept: "SOFTWARE\X" becomes
    // "SOFTWARE\Wow6432Node\X".
    return std::string(keyPath.substr(0, kSoftware.size())) + "Wow6432Node\\" + std::string(keyPath.substr(kSoftware.size()));
}

std::string saveFolderOf(std::string_view installPath)
{
    return std::string(installPath) + "\\SAVE";
}

} // namespace discovery
