#pragma once
// Text values of the Win32 registry. A Wine prefix's registry files are read
// by discovery/, which knows where the game's key lies in them.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The two views a 64-bit Windows keeps of HKEY_LOCAL_MACHINE\Software.
enum class RegistryView { bits32, bits64 };

#ifdef _WIN32
// The text of `valueName` under HKEY_LOCAL_MACHINE\`keyPath` in `view`, taken
// literally up to its first NUL. Nothing when the key does not exist; an
// empty text when the value is missing or empty. Throws RegistryTypeError
// naming the value for a non-empty value that is not text.
std::optional<std::string> readMachineRegistryText(std::string_view keyPath, std::string_view valueName,
                                                   RegistryView view);

// The same for HKEY_CURRENT_USER\`keyPath`, which has one view.
std::optional<std::string> readUserRegistryText(std::string_view keyPath, std::string_view valueName);

// %LOCALAPPDATA%, where VirtualStore lies; empty when it is not known.
std::string localAppDataFolder();
#endif

} // namespace platform
