#pragma once
// The game's install folder from the registry value
// HKEY_LOCAL_MACHINE\Software\Corvant\DUSKMOOR\INSTALL_PATH: through the Win32
// registry on Windows, from the registry files of the Wine prefix elsewhere.

#include <optional>
#include <string>

namespace savegame {

// The text of INSTALL_PATH, taken literally up to its first NUL. Nothing when
// the key does not exist; an empty text when the value is missing or empty.
// Throws RegistryTypeError for a non-empty value that is not text.
std::optional<std::string> readInstallPath();

// The folder the open dialog starts in: INSTALL_PATH followed by "\SAVE", as a
// path this system can open (on Linux turned into the Wine prefix's own path).
// Nothing when the key does not exist.
std::optional<std::string> savegameFolder();

} // namespace savegame
