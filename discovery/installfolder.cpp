/*
 * Reads the game's install path and derives the savegame folder from it, with one pair of
 * functions for Windows and another for Wine. In both, savegameFolder builds on readInstallPath;
 * under Wine the Windows path is then mapped to one on the host.
 */
#include "discovery/installfolder.h"

#include "discovery/gamekey.h"
#include "platform/registry.h"

#ifndef _WIN32
#include "discovery/wineprefix.h"
#endif

namespace discovery {

#ifdef _WIN32
std::optional<std::string> readInstallPath()
{
    // An empty text is still an answer and ends the search; only an absent result moves on to the
    // next view.
    for (const platform::RegistryView view : kViewOrder)
        if (std::optional<std::string> text = platform::readMachineRegistryText(kGameKey, kInstallValue, view))
            return text;
    return std::nullopt;
}

std::optional<std::string> savegameFolder()
{
    const std::optional<std::string> install = readInstallPath();
    if (!install)
        return std::nullopt;
    return saveFolderOf(*install);
}
#else
std::optional<std::string> readInstallPath()
{
    RegistryRead read;
    try {
        // Only PrefixError is turned into nothing; other exceptions reach the caller.
        read = WinePrefix::current().machineText(kGameKey, kInstallValue);
    } catch (const PrefixError&) {
        return std::nullopt; // no registry file to read the key from
    }
    if (read.outcome == RegistryRead::Outcome::noKey)
        return std::nullopt;
    return read.text;
}

std::optional<std::string> savegameFolder()
{
    const std::optional<std::string> install = readInstallPath();
    if (!install)
        return std::nullopt;
    return WinePrefix::current().hostPath(saveFolderOf(*install));
}
#endif

} // namespace discovery
