#pragma once
// The game's registry key and the rules every place that reads it shares:
// which value, which view first, and which folder the value names.

#include "platform/registry.h"

#include <array>
#include <string>
#include <string_view>

namespace discovery {

// HKEY_LOCAL_MACHINE\Software\Corvant\DUSKMOOR, value INSTALL_PATH.
inline constexpr std::string_view kGameKey = "Software\\Corvant\\DUSKMOOR";
inline constexpr std::string_view kInstallValue = "INSTALL_PATH";

// The views in the order they are read: the 32-bit one first, where the
// installer of a 32-bit game writes. The first view holding the key decides.
inline constexpr std::array<platform::RegistryView, 2> kViewOrder{platform::RegistryView::bits32,
                                                                   platform::RegistryView::bits64};

// The path of `keyPath` inside a 64-bit registry's files for `view`:
// "Software\X" lies under "Software\Wow6432Node\X" for 32-bit programs.
// Empty for a key outside Software in the 32-bit view (it has no such copy).
std::string keyPathInView(std::string_view keyPath, platform::RegistryView view);

// The savegame folder of an installation: INSTALL_PATH followed by "\SAVE",
// a Windows path. Nothing is normalised here: a trailing backslash doubles.
std::string saveFolderOf(std::string_view installPath);

} // namespace discovery
