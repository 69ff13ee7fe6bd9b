// The game saves its savegame at a random moment while an editor saves an
// edit of it: by renaming a new file into place, or by writing into the file
// it has. Whenever the game's save lands, it must not be lost: the editor
// refuses ("changed on disk") and the game's file is in place, or the game's
// save came after the editor's and is in place; a write through a handle the
// game opened before the editor's last look may end in the backup only (the
// window that remains), never nowhere.
//
// DUSKMOOR_GAME_SAVES sets the number of rounds (default 10, half of each
// kind); DUSKMOOR_SEED repeats the moments of a run, whose seed it prints;
// the test prints how the rounds ended. Every other pair of rounds is paced
// by the save itself rather than by the clock: the game saves exactly as
// the new file goes in, or exactly after, and each must end as it should,
// so that both ends are reached on any machine, however busy.

#ifndef _WIN32 // forks: POSIX only

#include "tests/faults/gamesaves.h"

#include "savegame/backup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using fixtures::Bytes;
using fixtures::TestSession;

namespace {

namespace fs = std::filesystem;

enum Outcome { kSaved = 0, kChangedOnDisk = 10, kOtherError = 11, kSetupFailed = 12 };

// A child that runs `work` once the parent writes to `go`; returns its pid.
pid_t startChild(int go[2], const std::function<int()>& work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(go[1]);
        char c = 0;
        if (::read(go[0], &c, 1) != 1)
            ::_exit(kSetupFailed);
        ::_exit(work());
    }
    return pid;
}

int exitOf(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(GameSaves, AtARandomMomentOfAnEditorsSaveNoGameSaveIsLost)
{
    fixtures::TempDir dir;
    const std::string path = dir.file("SAVE5.sav");
    const std::string gameNew = dir.file("game.new");
    const fixtures::GameSaves g = fixtures::prepareGameSaves(path);
    std::mt19937 random(g.seed);

    std::map<std::string, int> ended;
    for (int round = 0; round < g.rounds; ++round) {
        const bool byRename = round % 2 == 0;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            fs::remove_all(entry.path());
        fixtures::writeFile(path, g.original);
        if (byRename)
            fixtures::writeFile(gameNew, g.game);
        // Anywhere within the save, or just after it (a save in a child that
        // forks takes its own time, which the one measured only suggests).
        const auto delay = std::chrono::microseconds(
            std::uniform_int_distribution<long>(0, g.saveTime.count() * 5 / 4)(random));
        const bool paced = (round / 2) % 2 == 1;
        const savegame::ReplaceStep pacedAt =
            (round / 4) % 2 == 0 ? savegame::ReplaceStep::Placing : savegame::ReplaceStep::Replaced;

        TestSession editor;
        editor.ReadSavegame(path);
        editor.type("EP2", "222");
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        // A paced round: the editor's save stops at its step and tells the
        // game (`reached`), which saves and says so (`done`).
        int reached[2];
        int done[2];
        ASSERT_EQ(::pipe(reached), 0);
        ASSERT_EQ(::pipe(done), 0);
        savegame::ReplaceHook pace = [&](savegame::ReplaceStep step) {
            if (paced && step == pacedAt) {
                char c = 's';
                if (::write(reached[1], &c, 1) != 1 || ::read(done[0], &c, 1) != 1)
                    ::_exit(kSetupFailed);
            }
            return std::error_code{};
        };
        editor.setReplaceHook(pace);
        const pid_t editorPid = startChild(go, [&] {
            // Only the game's ends stay open elsewhere: a game that ends
            // without its word ends the wait.
            ::close(reached[0]);
            ::close(done[1]);
            try {
                editor.WriteSavegame();
                return int{kSaved};
            } catch (const savegame::SaveRefusedError& e) {
                return std::string(e.what()).find("changed on disk") != std::string::npos ? int{kChangedOnDisk}
                                                                                          : int{kOtherError};
            } catch (...) {
                return int{kOtherError};
            }
        });
        const pid_t gamePid = startChild(go, [&] {
            ::close(reached[1]);
            ::close(done[0]);
            char c = 0;
            if (paced) {
                if (::read(reached[0], &c, 1) != 1)
                    return int{kSetupFailed};
            } else {
                std::this_thread::sleep_for(delay);
            }
            bool wrote = false;
            if (byRename) {
                wrote = ::rename(gameNew.c_str(), path.c_str()) == 0;
            } else {
                const int fd = ::open(path.c_str(), O_WRONLY);
                wrote = fd >= 0 && ::pwrite(fd, &g.game[g.gameByte], 1, static_cast<off_t>(g.gameByte)) == 1;
                if (fd >= 0)
                    ::close(fd);
            }
            if (paced && ::write(done[1], &c, 1) != 1)
                return int{kSetupFailed};
            return wrote ? 0 : 1;
        });
        ::close(go[0]);
        for (int fd : {reached[0], reached[1], done[0], done[1]})
            ::close(fd);
        ASSERT_EQ(::write(go[1], "gg", 2), 2);
        ::close(go[1]);
        const int editorEnded = exitOf(editorPid);
        ASSERT_EQ(exitOf(gamePid), 0);
        SCOPED_TRACE("round " + std::to_string(round) + (byRename ? ", by rename" : ", in place")
                     + (paced ? ", paced by the save" : ", after " + std::to_string(delay.count()) + " us")
                     + "; the editor ended with " + std::to_string(editorEnded));
        ASSERT_TRUE(editorEnded == kSaved || editorEnded == kChangedOnDisk);

        const Bytes now = fixtures::readFile(path);
        const std::vector<std::string> backups = savegame::listBackups(path);
        const bool inBackup = backups.size() == 1 && fixtures::readFile(backups.front()) == g.game;
        std::string how;
        if (editorEnded == kChangedOnDisk && now == g.game && backups.empty())
            how = "seen before the exchange: refused, the game's file in place";
        else if (editorEnded == kSaved && now == (byRename ? g.game : g.editedThenGame))
            how = "the game's save came after the editor's";
        else if (editorEnded == kSaved && !byRename && now == g.edited && inBackup)
            how = "written through a handle after the last look: in the backup only";
        else
            how = "LOST";
        EXPECT_NE(how, "LOST") << "the game's save is nowhere";
        if (paced) {
            EXPECT_EQ(how, pacedAt == savegame::ReplaceStep::Placing
                               ? "seen before the exchange: refused, the game's file in place"
                               : "the game's save came after the editor's")
                << "the game saved at a chosen step";
        }
        ++ended[std::string(byRename ? "by rename: " : "in place: ") + how];
    }
    g.report(ended);
}

} // namespace

#endif // _WIN32
