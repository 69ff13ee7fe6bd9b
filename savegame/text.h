#pragma once
// The title and the player's name are single-byte texts written by a Windows
// game; shown as UTF-8 they are read as Windows-1252.

#include <string>
#include <string_view>

namespace savegame {

std::string windows1252ToUtf8(std::string_view text);

} // namespace savegame
