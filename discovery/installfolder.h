#pragma once
// The game's install folder from the registry value INSTALL_PATH of the
// game's key (gamekey.h): through the Win32 registry on Windows, from the
// current Wine prefix's registry file elsewhere.

#include <optional>
#include <string>

namespace discovery {

// The text of INSTALL_PATH, taken literally up to its first NUL. Nothing when
// the key does not exist (or, on Linux, the prefix's registry file cannot be
// read); an empty text when the value is missing or empty. Throws
// RegistryTypeError for a non-empty value that is not text.
std::optional<std::string> readInstallPath();

// The folder the open dialog starts in: INSTALL_PATH followed by "\SAVE", as a
// path this system can open (on Linux within the Wine prefix's drives).
// Nothing when the key does not exist or the path leads nowhere.
std::optional<std::string> savegameFolder();

} // namespace discovery
