/*
 * Finds the game's save folder from its registry entry, appending \SAVE while the path is still in
 * Windows form, before the host conversion.
 */
#include "savegame/installfolder.h"

#include "platform/registry.h"

namespace savegame {

std::optional<std::string> readInstallPath()
{
    return platform::readMachineRegistryText("Software\\Corvant\\DUSKMOOR", "INSTALL_PATH");
}

std::optional<std::string> savegameFolder()
{
    const std::optional<std::string> install = readInstallPath();
    if (!install)
        return std::nullopt;
    return platform::hostPathOf(*install + "\\SAVE");
}

} // namespace savegame
