// duskmoor-save with one system call of its save made to fail, as a disk or
// file system would: one row per step of the save, the folder's flush after
// the new savegame is in place included. Every row must end in a true
// message and lose no file.

#if defined(__linux__) && defined(DUSKMOOR_FAILCALL)

#include "tests/fixtures/demo.h"
#include "tests/fixtures/process.h"

#include "platform/paths.h"
#include "savegame/backup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using fixtures::Bytes;

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int code = -1;
    std::string err;
};

// duskmoor-save edit FILE ST3=12, with DUSKMOOR_FAIL set to `fault`.
Outcome editWith(const std::string& file, const std::string& fault, const std::string& logs,
                 const std::string& game = "")
{
    const char* bin = std::getenv("DUSKMOOR_BIN");
    const char* asan = std::getenv("ASAN_OPTIONS");
    fixtures::Program edit;
    edit.path = std::string(bin != nullptr ? bin : ".") + "/duskmoor-save";
    edit.args = {"edit", file, "ST3=12"};
    // The sanitizer builds' runtime need not come first for this library.
    edit.env = {{"DUSKMOOR_GAME", game},
                {"DUSKMOOR_FAIL", fault},
                {"LD_PRELOAD", DUSKMOOR_FAILCALL},
                {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"}};
    const std::string err = edit.err = logs + "/stderr.txt";
    Outcome r;
    const fixtures::Ran ran = fixtures::runProgram(edit);
    EXPECT_TRUE(ran.started) << ran.failure;
    r.code = ran.code;
    std::ifstream in(err);
    std::stringstream ss;
    ss << in.rdbuf();
    r.err = ss.str();
    return r;
}

TEST(SystemCalls, EachStepOfASaveFailingEndsInATrueMessageAndNoLostFile)
{
    struct Row {
        const char* label;
        const char* fault; // CALL:N:ERRNO
        int error;
        bool saved;        // the new savegame stands (with a backup of the old one)
        const char* says;  // besides the file and the reason
        std::string first = {}; // a fault, in full, that comes before and is not reported
    };
    const Row rows[] = {
        {"the new file cannot be created", "create:1", EROFS, false, "Nothing was written"},
        {"the disk fills as the new savegame is written", "pwrite:1", ENOSPC, false, "Nothing was written"},
        {"the new savegame does not reach the disk", "fsync:1", EIO, false, "Nothing was written"},
        {"no hard link can be made: the backup is a copy", "link:1", EPERM, true, ""},
        {"the folder does not keep the backup", "fsync:2", EIO, false, "Nothing was written"},
        {"the new savegame cannot be put in place", "renameat2:1", EIO, false, "Nothing was written"},
        {"the folder's flush after the new savegame is in place", "fsync:3", EIO, true, "power cut"},
        // The copy's own flush and its folder's come before.
        {"no hard link, then the folder's flush after the new savegame is in place", "fsync:4", EIO, true,
         "power cut", "link:1:" + std::to_string(EPERM)},
    };
    fixtures::TempDir logs;
    fixtures::TempDir reference;
    const Bytes original = fixtures::demoSavegame().build();
    const std::string untouched = reference.file("SAVE0.sav");
    fixtures::writeFile(untouched, original);
    ASSERT_EQ(editWith(untouched, "none:0:0", logs.path()).code, 0);
    const Bytes edited = fixtures::readFile(untouched);
    ASSERT_NE(edited, original);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        fixtures::TempDir dir;
        const std::string file = dir.file("SAVE0.sav");
        fixtures::writeFile(file, original);
        const Outcome r = editWith(file, (row.first.empty() ? "" : row.first + ",") + row.fault + ":"
                                             + std::to_string(row.error),
                                   logs.path());
        const std::string reason = platform::describe({row.error, std::generic_category()});
        const std::vector<std::string> backups = savegame::listBackups(file);
        if (row.saved) {
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(fixtures::readFile(file), edited);
            ASSERT_EQ(backups.size(), 1u);
            EXPECT_EQ(fixtures::readFile(backups.front()), original);
        } else {
            EXPECT_EQ(r.code, 1) << r.err;
            EXPECT_EQ(fixtures::readFile(file), original);
            EXPECT_TRUE(backups.empty());
            EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
        }
        if (row.saved && *row.says != '\0') {
            EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
        }
        EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
        if (!r.err.empty()) {
            EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
        }
        EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), {})), 1 + backups.size())
            << "a new file or a temporary copy was left behind";
    }
}

// The game saves by a rename just as the new savegame goes in, and putting
// the game's file back then fails: the new savegame stands, and the game's
// file is kept under a backup's name, which no later save removes as a
// leftover of its own and which restore can bring back.
TEST(SystemCalls, AGameSaveThatCannotBePutBackIsKeptAsABackup)
{
    fixtures::TempDir logs;
    fixtures::TempDir dir;
    const std::string file = dir.file("SAVE0.sav");
    const Bytes original = fixtures::demoSavegame().build();
    fixtures::writeFile(file, original);
    Bytes byTheGame = original;
    byTheGame.push_back(0x42);
    const std::string gameFile = dir.file("game-wrote-this");
    fixtures::writeFile(gameFile, byTheGame);

    const Outcome r = editWith(file, "renameat2:2:" + std::to_string(EIO), logs.path(), "renameat2:1:" + gameFile);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("changed on disk"), std::string::npos) << r.err;
    const auto keptAt = [&] {
        for (const std::string& b : savegame::listBackups(file))
            if (fixtures::readFile(b) == byTheGame)
                return b;
        return std::string();
    };
    const std::string kept = keptAt();
    ASSERT_FALSE(kept.empty()) << "the game's file is in no backup: " << r.err;
    EXPECT_NE(r.err.find(kept), std::string::npos) << r.err;

    // A later save cleans up what stopped saves left, and keeps it.
    ASSERT_EQ(editWith(file, "none:0:0", logs.path()).code, 0);
    EXPECT_EQ(keptAt(), kept);
}

// The game saves, by a rename of its own, in the moment of the exchange and
// again while its save is put back, or removes the savegame then. Each save
// of the game that the game itself did not replace ends at the path or as a
// backup, the editor's own files are gone, and the message tells what is at
// the path at the end.
TEST(SystemCalls, TheGameSavingTwiceInTheLastMomentLosesNoSave)
{
    struct Row {
        const char* label;
        std::vector<std::string> game; // per renameat2 from the first: a save of the game ("G1"...), or "-"
        const char* atPath;            // the save of the game at the path at the end
        std::vector<const char*> kept; // the saves of the game kept as backups
    };
    const Row rows[] = {
        {"once before the exchange", {"G1"}, "G1", {}},
        {"before the exchange and again before its save is put back", {"G1", "G2"}, "G2", {"G1"}},
        {"before the exchange, then it removes the savegame", {"G1", "-"}, "G1", {}},
        {"three times, each in the moment of a step", {"G1", "G2", "G3"}, "G3", {"G2"}},
    };
    fixtures::TempDir logs;
    const Bytes original = fixtures::demoSavegame().build();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        fixtures::TempDir dir;
        const std::string file = dir.file("SAVE0.sav");
        fixtures::writeFile(file, original);
        std::map<std::string, Bytes> saves;
        std::string game;
        for (std::size_t i = 0; i < row.game.size(); ++i) {
            std::string what = row.game[i];
            if (what != "-") {
                Bytes bytes = original;
                bytes.push_back(static_cast<std::uint8_t>(i + 1));
                saves[what] = bytes;
                what = dir.file("game-" + what);
                fixtures::writeFile(what, bytes);
            }
            game += (game.empty() ? "" : ",") + ("renameat2:" + std::to_string(i + 1) + ":" + what);
        }

        const Outcome r = editWith(file, "none:0:0", logs.path(), game);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find("changed on disk"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("in its place"), std::string::npos) << r.err;
        ASSERT_TRUE(fs::exists(file)) << r.err;
        EXPECT_EQ(fixtures::readFile(file), saves.at(row.atPath)) << r.err;
        std::vector<Bytes> kept;
        for (const std::string& b : savegame::listBackups(file)) {
            kept.push_back(fixtures::readFile(b));
            EXPECT_NE(r.err.find(b), std::string::npos) << "the message names the backup it kept: " << r.err;
        }
        std::vector<Bytes> expected;
        for (const char* k : row.kept)
            expected.push_back(saves.at(k));
        EXPECT_EQ(kept, expected);
        std::size_t leftOfTheGame = 0;
        for (const auto& [name, bytes] : saves)
            leftOfTheGame += fs::exists(dir.file("game-" + name)) ? 1 : 0;
        EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), {})),
                  1 + kept.size() + leftOfTheGame)
            << "a file of the editor's was left behind";
    }
}

} // namespace

#endif
