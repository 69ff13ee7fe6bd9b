// Backup names and pruning against a clock the test sets, and files in the
// folder that only look like backups.

#include "tests/fixtures/savegamebuilder.h"

#include "base/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "savegame/backup.h"
#include "savegame/replace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

constexpr std::time_t kNoon = 1'800'000'000; // 2027-01-15 08:00:00 UTC

// Plays `clock.size()` saves of one savegame: each makes a backup of the
// savegame as it is, prunes, and puts a new savegame in its place (so each
// backup is its own file with its own bytes: the save's number).
std::vector<std::string> playSaves(const std::string& path, const std::vector<std::time_t>& clock)
{
    std::vector<std::string> made;
    for (std::size_t i = 0; i < clock.size(); ++i) {
        {
            std::error_code ec;
            const platform::File current = platform::File::openRead(path, ec);
            EXPECT_FALSE(ec);
            const platform::FileId id = current.id(ec);
            made.push_back(savegame::makeBackup(path, current, id, clock[i]).path);
        }
        savegame::pruneBackups(path, made.back());
        EXPECT_EQ(savegame::ownBackupsNewestFirst(path).front().path, made.back()) << "the backup just made is the newest";
        const std::string fresh = path + ".new";
        fixtures::writeFile(fresh, Bytes{static_cast<std::uint8_t>(i + 1)});
        EXPECT_FALSE(platform::replaceFile(fresh, path));
    }
    return made;
}

TEST(Backups, NamesAndPruningWhateverTheClockSays)
{
    struct Case {
        const char* label;
        std::vector<std::time_t> clock;    // the time of each save
        std::vector<std::string> before;   // backups already there, oldest first, by name after "SAVE1.sav"
        std::size_t keptOfBefore;          // how many of those outlive the saves
    };
    const std::vector<std::time_t> sameSecond(12, kNoon);
    const Case cases[] = {
        {"twelve saves in one second", sameSecond, {}, 0},
        {"the clock moved back an hour, then a year",
         {kNoon, kNoon + 60, kNoon - 3600, kNoon - 366 * 86400},
         {},
         0},
        {"a backup dated in the future", std::vector<std::time_t>(10, kNoon), {".20991231T235959Z-1.bak"}, 0},
        // Stamps of another length would be names no backup has.
        {"a clock past the year 9999, then before 1970", {kNoon, 300'000'000'000, -86400, kNoon}, {}, 0},
        {"old backups with large numbers keep their order",
         {kNoon - 86400},
         {".20270101T000000Z-7.bak", ".20270101T000000Z-500.bak"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fixtures::TempDir dir;
        const std::string path = dir.file("SAVE1.sav");
        fixtures::writeFile(path, Bytes{0});
        for (const std::string& name : c.before)
            fixtures::writeFile(path + name, Bytes{0xEE});

        const std::vector<std::string> made = playSaves(path, c.clock);

        std::vector<std::string> expected;
        for (const std::string& name : c.before)
            expected.push_back(path + name);
        expected.erase(expected.begin(), expected.end() - static_cast<std::ptrdiff_t>(c.keptOfBefore));
        expected.insert(expected.end(), made.begin(), made.end());
        if (expected.size() > savegame::kBackupsKept)
            expected.erase(expected.begin(), expected.end() - savegame::kBackupsKept);
        EXPECT_EQ(savegame::listBackups(path), expected);
        // Each backup holds the savegame as that save found it.
        for (std::size_t i = 0; i < made.size(); ++i) {
            if (fs::exists(made[i])) {
                EXPECT_EQ(fixtures::readFile(made[i]), Bytes{static_cast<std::uint8_t>(i)}) << made[i];
            }
        }
        std::vector<std::string> distinct = made;
        std::sort(distinct.begin(), distinct.end());
        EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end()) << "a name was made twice";
    }
}

// Files under backup names that this savegame's saves did not make (copied
// from another computer, left from an old run of numbers) are listed, but
// hide none of the real backups, block no save and are never pruned.
TEST(Backups, StrayNamesHideNothingAndBlockNothing)
{
    struct Case {
        const char* label;
        std::vector<std::string> real;  // after "SAVE1.sav", oldest first
        std::vector<std::string> stray;
    };
    std::vector<std::string> from2000;
    for (int n = 2000; n <= 2009; ++n)
        from2000.push_back(".20261201T000000Z-" + std::to_string(n) + ".bak");
    const Case cases[] = {
        {"ten backups from 2000 on, and a stray -1 dated 2020", from2000, {".20200101T000000Z-1.bak"}},
        {"backups 1 to 5, and a stray with the largest number",
         {".20261201T000000Z-1.bak", ".20261201T000000Z-2.bak", ".20261201T000000Z-3.bak",
          ".20261201T000000Z-4.bak", ".20261201T000000Z-5.bak"},
         {".20261201T000000Z-999999999.bak"}},
        {"one backup, and a stray far above it dated earlier", {".20261201T000000Z-4.bak"},
         {".20200101T000000Z-7000.bak"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fixtures::TempDir dir;
        const std::string path = dir.file("SAVE1.sav");
        fixtures::writeFile(path, Bytes{0});
        for (const std::string& name : c.real)
            fixtures::writeFile(path + name, Bytes{0xAA});
        for (const std::string& name : c.stray)
            fixtures::writeFile(path + name, Bytes{0xEE});
        ASSERT_EQ(savegame::ownBackupsNewestFirst(path).front().path, path + c.real.back());
        EXPECT_EQ(savegame::listBackups(path).size(), c.real.size() + c.stray.size()) << "every file is listed";
        const auto shown = savegame::backupsNewestFirst(path);
        EXPECT_EQ(shown.front().path, path + c.real.back()) << "the newest own backup is shown first";
        EXPECT_TRUE(shown.back().stray) << "the strays are shown after the savegame's own";

        const std::vector<std::string> made = playSaves(path, {kNoon, kNoon});
        const std::vector<savegame::BackupInfo> own = savegame::ownBackupsNewestFirst(path);
        EXPECT_EQ(own.front().path, made.back());
        EXPECT_EQ(own.at(1).path, made.front());
        EXPECT_EQ(own.front().number, own.at(1).number + 1);
        for (const std::string& name : c.stray) {
            EXPECT_EQ(fixtures::readFile(path + name), Bytes{0xEE}) << "a stray is never pruned";
            const auto all = savegame::backupsOf(path);
            const auto it = std::find_if(all.begin(), all.end(),
                                         [&](const savegame::BackupInfo& b) { return b.path == path + name; });
            ASSERT_NE(it, all.end());
            EXPECT_TRUE(it->stray);
        }
    }
}

// Only a file that claims the last number by itself stops the numbering, and
// the message names it.
TEST(Backups, TheLastNumberIsNamedWhenItBlocks)
{
    fixtures::TempDir dir;
    const std::string path = dir.file("SAVE1.sav");
    fixtures::writeFile(path, Bytes{0});
    const std::string last = path + ".20270101T000000Z-999999999.bak";
    fixtures::writeFile(last, Bytes{0xEE});
    std::error_code ec;
    const platform::File current = platform::File::openRead(path, ec);
    try {
        savegame::makeBackup(path, current, current.id(ec), kNoon);
        ADD_FAILURE() << "a backup beyond the last number";
    } catch (const base::FileAccessError& e) {
        EXPECT_NE(std::string(e.what()).find("'" + last + "'"), std::string::npos) << e.what();
    }
}

TEST(Backups, NamesTellTheUtcTimeAndTheOrder)
{
    EXPECT_EQ(savegame::backupName("dir/SAVE1.sav", kNoon, 17), "dir/SAVE1.sav.20270115T080000Z-17.bak");
    fixtures::TempDir dir;
    const std::string path = dir.file("SAVE1.sav");
    fixtures::writeFile(savegame::backupName(path, kNoon, 3), Bytes{1});
    const auto found = savegame::backupsOf(path);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].made, kNoon);
    EXPECT_EQ(found[0].number, 3u);
}

TEST(Backups, PruningTouchesOnlyRegularFilesNamedForThatSavegame)
{
    fixtures::TempDir dir;
    const std::string path = dir.file("SAVE1.sav");
    fixtures::writeFile(path, Bytes{0});
    const std::string userFile = dir.file("mine.txt");
    fixtures::writeFile(userFile, Bytes{42});
    const std::vector<std::string> lookalikes = {
        path + ".notes.bak",
        path + ".20270101T000000Z-1.bak.txt",
        path + ".20270101-000000.bak",               // another program's scheme
        path + ".20270101T000000Z-0.bak",            // no number this program gives
        path + ".20270101T000000Z-1234567890.bak",   // a number beyond those it gives
        dir.file("SAVE10.sav.20270101T000000Z-1.bak"), // another savegame's
        dir.file("XSAVE1.sav.20270101T000000Z-2.bak"),
    };
    for (const std::string& name : lookalikes)
        fixtures::writeFile(name, Bytes{7});
    const std::string folder = path + ".20270101T000000Z-3.bak";
    fs::create_directory(folder);
#ifndef _WIN32
    const std::string link = path + ".20270101T000000Z-4.bak";
    fs::create_symlink(userFile, link);
#endif

    playSaves(path, std::vector<std::time_t>(12, kNoon));

    EXPECT_EQ(savegame::listBackups(path).size(), savegame::kBackupsKept);
    for (const std::string& name : lookalikes)
        EXPECT_EQ(fixtures::readFile(name), Bytes{7}) << name;
    EXPECT_TRUE(fs::is_directory(folder)) << "an empty folder named like a backup";
#ifndef _WIN32
    EXPECT_TRUE(fs::is_symlink(link));
#endif
    EXPECT_EQ(fixtures::readFile(userFile), Bytes{42});
}

// A save stopped before its rename (killed, power lost) leaves its new file
// under a hidden temporary name. The next save of that savegame removes
// exactly those, and nothing that only looks like one.
TEST(Backups, ASaveRemovesWhatStoppedSavesOfThatSavegameLeft)
{
    fixtures::TempDir dir;
    const std::string path = dir.file("SAVE3.sav");
    fixtures::writeFile(path, Bytes{1});
    const std::string userFile = dir.file("mine.txt");
    fixtures::writeFile(userFile, Bytes{42});
    const std::vector<std::string> unfinished = {
        savegame::temporaryName(path),
        savegame::temporaryName(path),
        dir.file(".SAVE3.sav.3fffff-0123456789ab.tmp"), // another process's
        // A backup's copy, where no hard link can be made, killed before its rename.
        savegame::temporaryName(savegame::backupName(path, kNoon, 5)),
    };
    const std::vector<std::string> lookalikes = {
        savegame::temporaryName(dir.file("SAVE4.sav")),  // another savegame's
        savegame::temporaryName(savegame::backupName(dir.file("SAVE4.sav"), kNoon, 5)),
        dir.file(".SAVE3.sav.notes.bak.1a2b-0123456789ab.tmp"), // not a backup's name
        dir.file(".SAVE30.sav.1a2b-0123456789ab.tmp"),
        dir.file("SAVE3.sav.1a2b-0123456789ab.tmp"),     // not hidden
        dir.file(".SAVE3.sav.notes.tmp"),
        dir.file(".SAVE3.sav.1a2b-0123456789AB.tmp"),    // digits it never writes
        dir.file(".SAVE3.sav.1a2b-0123456789a.tmp"),     // one digit short
        dir.file(".SAVE3.sav.1a2b-0123456789ab.tmp.txt"),
    };
    for (const std::string& name : unfinished)
        fixtures::writeFile(name, Bytes{9});
    for (const std::string& name : lookalikes)
        fixtures::writeFile(name, Bytes{7});
    const std::string folder = dir.file(".SAVE3.sav.1-000000000000.tmp");
    fs::create_directory(folder);
#ifndef _WIN32
    const std::string link = dir.file(".SAVE3.sav.2-000000000000.tmp");
    fs::create_symlink(userFile, link);
#endif

    savegame::replaceSavegame(path, Bytes{2}, {});

    EXPECT_EQ(fixtures::readFile(path), Bytes{2});
    for (const std::string& name : unfinished)
        EXPECT_FALSE(fs::exists(fs::symlink_status(name))) << name;
    for (const std::string& name : lookalikes)
        EXPECT_EQ(fixtures::readFile(name), Bytes{7}) << name;
    EXPECT_TRUE(fs::is_directory(folder)) << "a folder named like an unfinished save";
#ifndef _WIN32
    EXPECT_TRUE(fs::is_symlink(link));
#endif
    EXPECT_EQ(fixtures::readFile(userFile), Bytes{42});
}

} // namespace
