#pragma once
// Lutris's database of games (pga.db, SQLite): the name the player gave
// each game, which its YAML file does not hold. Linux only.

#include <string>
#include <vector>

namespace discovery {

struct LutrisGame {
    std::string name;       // as Lutris shows it
    std::string slug;
    std::string configPath; // the stem of the game's YAML file: "duskmoor-gog-1702800000"
    std::string directory;
    std::string runner;
};

// The rows of the table `games`, opened read-only and as immutable: SQLite
// then takes no lock and writes nothing, so a Lutris that runs meanwhile is
// never held up. Rows with a value past kMaxReaderText, and those past
// kMaxReaderValues, are left out. Throws LauncherFileError, SQLite's own
// words after ours, for a file that is no such database.
std::vector<LutrisGame> readLutrisDatabase(const std::string& file);

} // namespace discovery
