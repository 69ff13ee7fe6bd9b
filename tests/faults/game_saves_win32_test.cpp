// The game saves its savegame at a random moment while an editor saves an
// edit of it, on Windows: by a replace of its own (a plain rename cannot
// replace a file the editor holds open) or by writing into the file it has.
// The game runs in a thread of its own. Whenever the game's save lands, it
// must not be lost: the editor refuses ("changed on disk") and the game's
// file is in place, or the game's save came after the editor's and is in
// place; a write through a handle after the editor's last look may end in
// the backup only (the window that remains), never nowhere.
//
// DUSKMOOR_GAME_SAVES sets the number of rounds (default 10, half of each
// kind); DUSKMOOR_SEED repeats the moments of a run, whose seed it prints;
// the test prints how the rounds ended.

#ifdef _WIN32

#include "tests/faults/gamesaves.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "savegame/backup.h"

#include <gtest/gtest.h>

#include "platform/win32.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <thread>

using fixtures::Bytes;
using fixtures::TestSession;

namespace {

namespace fs = std::filesystem;

// The game's save in place: one byte written through a handle it opens.
bool writeInPlace(const std::string& path, std::size_t at, std::uint8_t byte)
{
    const HANDLE h = ::CreateFileW(platform::toPath(path).c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(at) >> 32);
    DWORD written = 0;
    const bool ok = ::WriteFile(h, &byte, 1, &written, &where) && written == 1;
    ::CloseHandle(h);
    return ok;
}

TEST(GameSavesOnWindows, AtARandomMomentOfAnEditorsSaveNoGameSaveIsLost)
{
    fixtures::TempDir dir;
    const std::string path = dir.file("SAVE5.sav");
    const std::string gameNew = dir.file("game.new");
    const std::string gameOld = dir.file("game.old");
    const fixtures::GameSaves g = fixtures::prepareGameSaves(path);
    std::mt19937 random(g.seed);

    std::map<std::string, int> ended;
    for (int round = 0; round < g.rounds; ++round) {
        const bool byReplace = round % 2 == 0;
        for (const auto& entry : fs::directory_iterator(platform::toPath(dir.path())))
            fs::remove_all(entry.path());
        fixtures::writeFile(path, g.original);
        if (byReplace)
            fixtures::writeFile(gameNew, g.game);
        const auto delay = std::chrono::microseconds(
            std::uniform_int_distribution<long long>(0, g.saveTime.count() * 5 / 4)(random));

        TestSession editor;
        editor.ReadSavegame(path);
        editor.type("EP2", "222");
        bool gameSaved = false;
        std::thread gameThread([&] {
            std::this_thread::sleep_for(delay);
            gameSaved = byReplace ? !platform::replaceKeepingOld(gameNew, path, gameOld)
                                  : writeInPlace(path, g.gameByte, g.game[g.gameByte]);
        });
        std::string editorEnded = "saved";
        try {
            editor.WriteSavegame();
        } catch (const savegame::SaveRefusedError& e) {
            editorEnded = e.what();
        } catch (const std::exception& e) {
            editorEnded = std::string("failed: ") + e.what();
        }
        gameThread.join();
        SCOPED_TRACE("round " + std::to_string(round) + (byReplace ? ", by a replace" : ", in place") + ", after "
                     + std::to_string(delay.count()) + " us; the editor: " + editorEnded);
        const bool refused = editorEnded.find("changed on disk") != std::string::npos
                             // Caught between the two moves of the game's replace.
                             || editorEnded.find("no longer exists") != std::string::npos;
        ASSERT_TRUE(editorEnded == "saved" || refused);

        const Bytes now = fixtures::readFile(path);
        const std::vector<std::string> backups = savegame::listBackups(path);
        const bool inBackup = backups.size() == 1 && fixtures::readFile(backups.front()) == g.game;
        std::string how;
        if (!gameSaved)
            how = "the game's own save failed, and it knows";
        else if (refused && now == g.game && backups.empty())
            how = "seen before the replace: refused, the game's file in place";
        else if (!refused && now == (byReplace ? g.game : g.editedThenGame))
            how = "the game's save came after the editor's";
        else if (!refused && !byReplace && now == g.edited && inBackup)
            how = "written through a handle after the last look: in the backup only";
        else
            how = "LOST";
        EXPECT_NE(how, "LOST") << "the game's save is nowhere";
        ++ended[std::string(byReplace ? "by a replace: " : "in place: ") + how];
    }
    g.report(ended);
}

} // namespace

#endif // _WIN32
