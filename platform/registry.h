#pragma once
// Text values of HKEY_LOCAL_MACHINE: through the Win32 registry on Windows,
// from the registry file system.reg of the Wine prefix elsewhere.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The text of `valueName` under HKEY_LOCAL_MACHINE\`keyPath`, taken literally up
// to its first NUL. The 32-bit view is read first (on a 64-bit Wine prefix
// "Software\Wow6432Node\..."), then the 64-bit one; the first view in which
// the key exists decides. Nothing when the key does not exist in either; an
// empty text when the value is missing or empty. Throws RegistryTypeError
// naming the value for a non-empty value that is not text.
std::optional<std::string> readMachineRegistryText(std::string_view keyPath, std::string_view valueName);

// A Windows path as a path this system can open: unchanged on Windows, on
// Linux the Wine prefix's own path through its dosdevices links.
std::string hostPathOf(std::string_view windowsPath);

#ifdef _WIN32
// The same value in the copy Windows keeps of HKEY_LOCAL_MACHINE\`keyPath` for
// a program that wrote there without the right to:
// HKEY_CURRENT_USER\Software\Classes\VirtualStore\MACHINE\<keyPath>, the 32-bit
// view (with "Wow6432Node" after "Software") first. The same rules otherwise.
std::optional<std::string> readVirtualStoreMachineText(std::string_view keyPath, std::string_view valueName);

// %LOCALAPPDATA%, where VirtualStore lies; empty when it is not known.
std::string localAppDataFolder();
#else
// readMachineRegistryText and hostPathOf for the Wine prefix `prefix`.
std::optional<std::string> readPrefixMachineText(const std::string& prefix, std::string_view keyPath,
                                                 std::string_view valueName);
std::string prefixHostPath(const std::string& prefix, std::string_view windowsPath);

// The prefix the two calls above use: $WINEPREFIX, else ~/.wine.
std::string currentWinePrefix();
// $HOME, else the user's home folder from the password database.
std::string homeFolder();
#endif

} // namespace platform
