#pragma once
// The savegame's title and the player's name, read from the first bytes of
// the file alone: what a list of savegames shows without loading each.

#include <string>

namespace savegame {

struct SavegameHeader {
    std::string title;      // Windows-1252, as the file holds it
    std::string playerName; // Windows-1252
};

// Reads the header texts of `path` as loading copies them (header.cpp reads
// no byte past the player's name). Throws FileAccessError when the file
// cannot be read, FormatError for a text too long for its buffer.
SavegameHeader readSavegameHeader(const std::string& path);

} // namespace savegame
