#pragma once
// The savegame's title and the player's name, read from the first bytes of
// the file alone: what a list of savegames shows without loading each.

#include "platform/files.h"

#include <string>

namespace savegame {

struct SavegameHeader {
    std::string title;      // Windows-1252, as the file holds it
    std::string playerName; // Windows-1252
};

// Reads the header texts of `path` as loading copies them, and no byte past
// the player's name. Throws FileAccessError when the file cannot be read,
// FormatError for a file shorter than the header or a text too long for its
// buffer. What lies past the header is not looked at: a savegame listed may
// still fail to load.
SavegameHeader readSavegameHeader(const std::string& path);
// The same through a file already open, named `path` in the messages.
SavegameHeader readSavegameHeader(const platform::File& file, const std::string& path);

} // namespace savegame
