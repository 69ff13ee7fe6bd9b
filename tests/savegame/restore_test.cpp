// The one restore the window and the command line share: which backup it
// takes, what it passes over, and a backup that changes while it is read.

#include "tests/fixtures/demo.h"

#include "platform/files.h"
#include "savegame/backup.h"
#include "savegame/restore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

constexpr std::time_t kNoon = 1'800'000'000;

// A savegame that loads, told apart by its title.
Bytes savegameTitled(const std::string& title)
{
    return fixtures::demoSavegame().title(title).build();
}

// Whatever files of others lie under backup names, restore without a name
// takes the newest that this editor made; another's is restored only when
// named; and a save after it works and makes the newest backup.
TEST(Restore, TakesTheNewestOwnBackupWhateverOthersLieBeside)
{
    struct Case {
        const char* label;
        std::vector<int> own;         // numbers, oldest first
        std::vector<std::string> others; // names after the savegame's, made later
    };
    const Case cases[] = {
        {"ten of ours, another computer's 20-24 made later", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {".20280101T000000Z-0badf00d-20.bak", ".20280101T000000Z-0badf00d-24.bak"}},
        {"backups 1 to 5, and an earlier version's last number", {1, 2, 3, 4, 5}, {".20280101T000000Z-999999999.bak"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fixtures::TempDir dir;
        const std::string path = dir.file("SAVE3.sav");
        fixtures::writeFile(path, savegameTitled("now"));
        for (int n : c.own)
            fixtures::writeFile(savegame::backupName(path, kNoon, static_cast<std::uint64_t>(n)),
                                savegameTitled("own " + std::to_string(n)));
        for (const std::string& name : c.others)
            fixtures::writeFile(path + name, savegameTitled("other"));

        const savegame::RestoreResult r = savegame::restoreBackup(path, "");
        const std::string newest = savegame::backupName(path, kNoon, static_cast<std::uint64_t>(c.own.back()));
        EXPECT_EQ(r.restoredFrom, newest);
        EXPECT_EQ(fixtures::readFile(path), savegameTitled("own " + std::to_string(c.own.back())));
        ASSERT_FALSE(r.keptAs.empty());
        EXPECT_EQ(fixtures::readFile(r.keptAs), savegameTitled("now"));
        EXPECT_EQ(savegame::ownBackupsNewestFirst(path).front().path, r.keptAs) << "the restore made the newest";
        for (const std::string& name : c.others)
            EXPECT_EQ(fixtures::readFile(path + name), savegameTitled("other"));

        // Named, another's is restored like any backup, and stays.
        const savegame::RestoreResult named = savegame::restoreBackup(path, path + c.others.back());
        EXPECT_EQ(fixtures::readFile(path), savegameTitled("other"));
        EXPECT_EQ(fixtures::readFile(path + c.others.back()), savegameTitled("other"));
        EXPECT_EQ(savegame::ownBackupsNewestFirst(path).front().path, named.keptAs);
    }
}

// A backup named that holds byte for byte what the savegame holds changes
// nothing: nothing is written and no backup made.
TEST(Restore, ABackupThatIsTheSavegameChangesNothing)
{
    fixtures::TempDir dir;
    const std::string path = dir.file("SAVE3.sav");
    fixtures::writeFile(path, savegameTitled("now"));
    const std::string same = savegame::backupName(path, kNoon, 1);
    fixtures::writeFile(same, savegameTitled("now"));
    const savegame::RestoreResult r = savegame::restoreBackup(path, same);
    EXPECT_TRUE(r.unchanged);
    EXPECT_TRUE(r.keptAs.empty());
    EXPECT_EQ(savegame::listBackups(path), std::vector<std::string>{same});
    EXPECT_EQ(fixtures::readFile(path), savegameTitled("now"));
}

// A restore that fails says so as a restore, never as a save, and leaves
// the savegame and its backups as they were.
TEST(Restore, ItsFailuresSpeakAsARestore)
{
    struct Case {
        const char* label;
        savegame::ReplaceStep step; // the step that fails, or the game saves at
        bool gameSaves;             // else the step fails with "permission denied"
    };
    const Case cases[] = {
        {"writing the backup's bytes fails", savegame::ReplaceStep::Written, false},
        {"keeping the savegame as it is now fails", savegame::ReplaceStep::BackedUp, false},
        {"the game saves before the last look", savegame::ReplaceStep::BeforeCheck, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fixtures::TempDir dir;
        const std::string path = dir.file("SAVE3.sav");
        fixtures::writeFile(path, savegameTitled("now"));
        const std::string backup = savegame::backupName(path, kNoon, 1);
        fixtures::writeFile(backup, savegameTitled("earlier"));
        const Bytes game = savegameTitled("the game's");
        savegame::ReplaceHook hook = [&](savegame::ReplaceStep step) {
            if (step != c.step)
                return std::error_code{};
            if (!c.gameSaves)
                return std::make_error_code(std::errc::permission_denied);
            fixtures::writeFile(path, game);
            return std::error_code{};
        };
        savegame::RestoreOptions options;
        options.hook = &hook;
        try {
            savegame::restoreBackup(path, "", options);
            ADD_FAILURE() << "restored";
        } catch (const base::Error& e) {
            const std::string said = e.what();
            EXPECT_NE(said.find("Cannot restore"), std::string::npos) << said;
            EXPECT_NE(said.find("Nothing was restored"), std::string::npos) << said;
            EXPECT_EQ(said.find("Cannot save"), std::string::npos) << said;
            EXPECT_EQ(said.find("Nothing was written"), std::string::npos) << said;
        }
        EXPECT_EQ(fixtures::readFile(path), c.gameSaves ? game : savegameTitled("now"));
        EXPECT_EQ(savegame::listBackups(path), std::vector<std::string>{backup});
    }
}

// A save killed between its backup's link and its exchange leaves a newest
// backup that is the savegame's own file. Restore passes it over and says
// so, and makes no second backup of the same bytes: restoring again and
// again pushes no real backup out of those kept.
TEST(Restore, PassesOverABackupThatHoldsWhatTheSavegameHolds)
{
    fixtures::TempDir dir;
    const std::string path = dir.file("SAVE3.sav");
    fixtures::writeFile(path, savegameTitled("now"));
    const std::string earlier = savegame::backupName(path, kNoon, 1);
    fixtures::writeFile(earlier, savegameTitled("earlier"));
    const std::string killed = savegame::backupName(path, kNoon, 2);
    ASSERT_FALSE(platform::hardLink(path, killed));

    const savegame::RestoreResult r = savegame::restoreBackup(path, "");
    EXPECT_EQ(r.restoredFrom, earlier);
    EXPECT_EQ(r.skipped, std::vector<std::string>{killed});
    EXPECT_EQ(r.keptAs, killed) << "the killed save's backup is this restore's backup";
    EXPECT_EQ(fixtures::readFile(path), savegameTitled("earlier"));
    EXPECT_EQ(fixtures::readFile(killed), savegameTitled("now"));
    EXPECT_EQ(savegame::listBackups(path), (std::vector<std::string>{earlier, killed}));

    // Once more: the newest now differs from the savegame, and is taken.
    const savegame::RestoreResult again = savegame::restoreBackup(path, "");
    EXPECT_EQ(again.restoredFrom, killed);
    EXPECT_TRUE(again.skipped.empty());
    EXPECT_EQ(fixtures::readFile(path), savegameTitled("now"));

    // Nothing but copies of the savegame: nothing is restored, and it says why.
    fixtures::TempDir only;
    const std::string lone = only.file("SAVE3.sav");
    fixtures::writeFile(lone, savegameTitled("now"));
    fixtures::writeFile(savegame::backupName(lone, kNoon, 1), savegameTitled("now"));
    try {
        savegame::restoreBackup(lone, "");
        ADD_FAILURE() << "restored a backup that holds what the savegame holds";
    } catch (const base::Error& e) {
        EXPECT_NE(std::string(e.what()).find("holds what it holds now"), std::string::npos) << e.what();
    }
    EXPECT_EQ(savegame::listBackups(lone).size(), 1u);
}

// The newest backup is the old savegame's own file, which a game that kept
// it open can still be writing: a backup that changes while it is read is
// refused, and nothing is written.
TEST(Restore, ABackupWrittenWhileItIsReadIsRefused)
{
    struct Case {
        const char* label;
        void (*write)(const std::string& backup, const Bytes& other);
    };
    const Case cases[] = {
        {"rewritten in place, the same length",
         [](const std::string& backup, const Bytes& other) {
             FILE* out = std::fopen(backup.c_str(), "r+b");
             ASSERT_NE(out, nullptr);
             std::fwrite(other.data(), 1, other.size(), out);
             std::fclose(out);
         }},
        {"grown by the game's append",
         [](const std::string& backup, const Bytes&) {
             FILE* out = std::fopen(backup.c_str(), "ab");
             ASSERT_NE(out, nullptr);
             std::fputc(0x42, out);
             std::fclose(out);
         }},
#ifndef _WIN32
        // Windows lets no file be renamed over one that is open.
        {"replaced by another file under its name",
         [](const std::string& backup, const Bytes& other) {
             fixtures::writeFile(backup + ".new", other);
             fs::rename(backup + ".new", backup);
         }},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fixtures::TempDir dir;
        const std::string path = dir.file("SAVE3.sav");
        const Bytes now = savegameTitled("now");
        fixtures::writeFile(path, now);
        const std::string backup = savegame::backupName(path, kNoon, 1);
        const Bytes before = savegameTitled("before");
        Bytes other = savegameTitled("BEFORE");
        ASSERT_EQ(other.size(), before.size());
        fixtures::writeFile(backup, before);

        savegame::RestoreOptions options;
        bool written = false;
        options.afterRead = [&](const std::string& read) {
            if (!written && read == backup) {
                written = true;
                c.write(backup, other);
            }
        };
        for (const std::string& named : {std::string(), backup}) {
            written = false;
            try {
                savegame::restoreBackup(path, named, options);
                ADD_FAILURE() << "restored a backup that changed while it was read";
            } catch (const savegame::SaveRefusedError& e) {
                EXPECT_NE(std::string(e.what()).find("is being written"), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find(backup), std::string::npos) << e.what();
            }
            EXPECT_TRUE(written);
            EXPECT_EQ(fixtures::readFile(path), now);
            EXPECT_EQ(savegame::listBackups(path), std::vector<std::string>{backup});
            fixtures::writeFile(backup, before);
        }
    }
}

} // namespace
