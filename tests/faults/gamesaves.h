#pragma once
// What the tests of a game saving during an editor's save share, on Linux
// and on Windows: how many rounds and which seed they are told, and the
// savegames of a round: a large one as loaded, as the game saves it (a byte
// of its own, far from the editor's edit) and as the editor's edit saves it,
// alone and followed by the game's.

#include "tests/fixtures/demo.h"
#include "tests/savegame/session.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <string>

namespace fixtures {

struct GameSaves {
    int rounds = 10;   // DUSKMOOR_GAME_SAVES, at least 2
    unsigned seed = 0; // DUSKMOOR_SEED, else drawn and printed
    Bytes original;
    std::size_t gameByte = 0;
    Bytes game;
    Bytes edited;
    Bytes editedThenGame;
    // How long one save takes here: the game's moment is drawn from it.
    std::chrono::microseconds saveTime{};

    // What became of the game's saves, counted by `ended`, for the log.
    void report(const std::map<std::string, int>& ended) const
    {
        std::cout << "[ game     ] " << rounds << " game saves during saves of " << original.size()
                  << " bytes (one takes " << saveTime.count() << " us here)\n";
        for (const auto& [what, n] : ended)
            std::cout << "[ game     ]   " << n << ": " << what << '\n';
    }
};

// Writes the savegame as loaded to `path` and saves the edit once over it.
inline GameSaves prepareGameSaves(const std::string& path)
{
    GameSaves g;
    if (const char* env = std::getenv("DUSKMOOR_GAME_SAVES"))
        g.rounds = std::max(2, std::atoi(env));
    const char* seedText = std::getenv("DUSKMOOR_SEED");
    g.seed = seedText != nullptr ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : std::random_device{}();
    std::cout << "[ game     ] seed " << g.seed << '\n';

    g.original = demoSavegame().tail(8 * 1024 * 1024).build();
    // The editor's edit does not grow the file.
    g.gameByte = g.original.size() - 1000;
    g.game = g.original;
    g.game[g.gameByte] ^= 0x5A;

    writeFile(path, g.original);
    TestSession s;
    s.ReadSavegame(path);
    s.type("EP2", "222");
    const auto start = std::chrono::steady_clock::now();
    s.WriteSavegame();
    g.saveTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    g.edited = readFile(path);
    g.editedThenGame = g.edited;
    g.editedThenGame[g.gameByte] ^= 0x5A;
    return g;
}

} // namespace fixtures
