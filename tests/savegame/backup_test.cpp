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

// A backup's name after the savegame's, as this editor makes it.
std::string ours(const std::string& stamp, std::uint64_t number)
{
    return "." + stamp + "-" + savegame::editorMark() + "-" + std::to_string(number) + ".bak";
}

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
        {"a backup dated in the future", std::vector<std::time_t>(10, kNoon), {ours("20991231T235959Z", 1)}, 0},
        // Stamps of another length would be names no backup has.
        {"a clock past the year 9999, then before 1970", {kNoon, 300'000'000'000, -86400, kNoon}, {}, 0},
        {"backups with large numbers keep their order",
         {kNoon - 86400},
         {ours("20270101T000000Z", 7), ours("20270101T000000Z", 500)},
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

// Files under backup names that this editor did not make (another
// computer's editor in a synced folder, copies, names of earlier versions
// once this editor has its own) are listed, but hide none of its backups,
// are never the newest, block no save and are never pruned, whatever their
// numbers and however many there are.
TEST(Backups, OthersBackupsHideNothingAndBlockNothing)
{
    struct Case {
        const char* label;
        int ownCount;                // this editor's, numbered 1 on
        std::vector<std::string> others;
    };
    const auto numbered = [](const std::string& mark, std::uint64_t from, std::uint64_t to) {
        std::vector<std::string> names;
        for (std::uint64_t n = from; n <= to; ++n)
            names.push_back(".20261201T000000Z-" + (mark.empty() ? "" : mark + "-") + std::to_string(n) + ".bak");
        return names;
    };
    const Case cases[] = {
        {"ten of ours, five of another computer's numbered 20-24", 10, numbered("0badf00d", 20, 24)},
        {"ten of ours, twelve of another computer's numbered 5000-5011", 10, numbered("0badf00d", 5000, 5011)},
        {"ten of ours, 1090 of an earlier version numbered 11-1100", 10, numbered("", 11, 1100)},
        {"the last numbers an earlier version gave", 1, numbered("", 999'999'996, 999'999'999)},
        {"our mark with a number past any count", 1,
         {".20261201T000000Z-" + savegame::editorMark() + "-99999999999999999999.bak"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fixtures::TempDir dir;
        const std::string path = dir.file("SAVE1.sav");
        fixtures::writeFile(path, Bytes{0});
        std::vector<std::string> own;
        for (int n = 1; n <= c.ownCount; ++n) {
            own.push_back(path + ours("20261101T000000Z", static_cast<std::uint64_t>(n)));
            fixtures::writeFile(own.back(), Bytes{0xAA});
        }
        for (const std::string& name : c.others)
            fixtures::writeFile(path + name, Bytes{0xEE});
        ASSERT_EQ(savegame::ownBackupsNewestFirst(path).front().path, own.back());
        EXPECT_EQ(savegame::listBackups(path).size(), own.size() + c.others.size()) << "every file is listed";
        const auto shown = savegame::backupsNewestFirst(path);
        EXPECT_EQ(shown.front().path, own.back()) << "our newest is shown first";
        EXPECT_TRUE(shown.back().stray) << "the others are shown after ours";

        const std::vector<std::string> made = playSaves(path, {kNoon, kNoon});
        const std::vector<savegame::BackupInfo> after = savegame::ownBackupsNewestFirst(path);
        EXPECT_EQ(after.front().path, made.back());
        EXPECT_EQ(after.at(1).path, made.front());
        EXPECT_EQ(after.front().number, after.at(1).number + 1);
        EXPECT_EQ(after.size(), std::min<std::size_t>(own.size() + 2, savegame::kBackupsKept));
        for (std::size_t i = own.size() + 2 - after.size(); i < own.size(); ++i)
            EXPECT_EQ(fixtures::readFile(own[i]), Bytes{0xAA}) << "only the oldest of ours are pruned";
        const auto all = savegame::backupsOf(path);
        for (const std::string& name : c.others) {
            ASSERT_EQ(fixtures::readFile(path + name), Bytes{0xEE}) << "never pruned, never taken over";
            const auto it = std::find_if(all.begin(), all.end(),
                                         [&](const savegame::BackupInfo& b) { return b.path == path + name; });
            ASSERT_NE(it, all.end());
            EXPECT_TRUE(it->stray);
        }
    }
}

// A folder synced between two computers: each editor saves in turn, and
// each keeps ten of its own and loses none of the other's.
TEST(Backups, TwoComputersInOneFolderLoseNothing)
{
    fixtures::TempDir dir;
    const std::string path = dir.file("SAVE1.sav");
    fixtures::writeFile(path, Bytes{0});
    const std::string marks[] = {"0000aaaa", "0000bbbb"};
    std::vector<std::string> made[2];
    for (int save = 0; save < 30; ++save) {
        const int who = save % 2;
        savegame::setEditorMarkForTest(marks[who]);
        const std::vector<std::string> one = playSaves(path, {kNoon + save});
        made[who].push_back(one.front());
    }
    for (int who = 0; who < 2; ++who) {
        savegame::setEditorMarkForTest(marks[who]);
        const auto own = savegame::ownBackupsNewestFirst(path);
        ASSERT_EQ(own.size(), savegame::kBackupsKept);
        for (std::size_t i = 0; i < own.size(); ++i)
            EXPECT_EQ(own[i].path, made[who][made[who].size() - 1 - i]) << "the ten newest of " << marks[who];
    }
    savegame::setEditorMarkForTest({});
    EXPECT_EQ(savegame::listBackups(path).size(), 2 * savegame::kBackupsKept);
}

// The backups of an earlier version, which named them without a mark, are
// taken over once, by the rule that version kept them by: its longest run
// of close numbers gets this editor's mark (same time, same number), and
// is pruned as this editor's own; its strays stay as they are.
TEST(Backups, AnEarlierVersionsBackupsAreTakenOverOnce)
{
    fixtures::TempDir dir;
    const std::string path = dir.file("SAVE1.sav");
    fixtures::writeFile(path, Bytes{0});
    for (int n = 1; n <= 12; ++n)
        fixtures::writeFile(path + ".20261201T000000Z-" + std::to_string(n) + ".bak", Bytes{static_cast<std::uint8_t>(n)});
    const std::string stray = path + ".20200101T000000Z-7000.bak";
    fixtures::writeFile(stray, Bytes{0xEE});
    const std::string others = path + ".20261201T000000Z-0badf00d-3.bak";
    fixtures::writeFile(others, Bytes{0xEF});

    const std::vector<std::string> made = playSaves(path, {kNoon});

    const auto own = savegame::ownBackupsNewestFirst(path);
    ASSERT_EQ(own.size(), savegame::kBackupsKept);
    EXPECT_EQ(own.front().path, made.front());
    EXPECT_EQ(own.front().number, 13u) << "numbering goes on from the taken-over";
    for (std::size_t i = 1; i < own.size(); ++i) {
        const std::uint64_t n = 13 - i;
        EXPECT_EQ(own[i].path, path + ours("20261201T000000Z", n));
        EXPECT_EQ(fixtures::readFile(own[i].path), Bytes{static_cast<std::uint8_t>(n)});
    }
    EXPECT_EQ(fixtures::readFile(stray), Bytes{0xEE});
    EXPECT_EQ(fixtures::readFile(others), Bytes{0xEF});

    // Once is once: an earlier version's backup that turns up later stays its own.
    const std::string late = path + ".20261202T000000Z-14.bak";
    fixtures::writeFile(late, Bytes{0xED});
    playSaves(path, {kNoon + 1});
    EXPECT_EQ(fixtures::readFile(late), Bytes{0xED});
    EXPECT_EQ(savegame::listBackups(path).size(), savegame::kBackupsKept + 3);
}

TEST(Backups, NamesTellTheUtcTimeTheEditorAndTheOrder)
{
    const std::string mark = savegame::editorMark();
    ASSERT_EQ(mark.size(), 8u);
    EXPECT_EQ(mark.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(savegame::backupName("dir/SAVE1.sav", kNoon, 17), "dir/SAVE1.sav.20270115T080000Z-" + mark + "-17.bak");
    fixtures::TempDir dir;
    const std::string path = dir.file("SAVE1.sav");
    fixtures::writeFile(savegame::backupName(path, kNoon, 3), Bytes{1});
    fixtures::writeFile(path + ".20270115T080000Z-0badf00d-4.bak", Bytes{1});
    fixtures::writeFile(path + ".20270115T080000Z-5.bak", Bytes{1});
    const auto found = savegame::backupsNewestFirst(path);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].made, kNoon);
    EXPECT_EQ(found[0].number, 3u);
    EXPECT_EQ(found[0].origin, savegame::BackupOrigin::ThisEditor);
    EXPECT_EQ(found[1].origin, found[1].editor.empty() ? savegame::BackupOrigin::EarlierVersion
                                                       : savegame::BackupOrigin::OtherEditor);
    EXPECT_NE(found[1].origin, found[2].origin);
    for (const auto& b : {found[1], found[2]})
        EXPECT_EQ(b.editor, b.origin == savegame::BackupOrigin::OtherEditor ? "0badf00d" : "");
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
        path + ".20270101T000000Z-ABCDEF01-1.bak",   // no mark this program gives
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
