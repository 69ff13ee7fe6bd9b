#include "tests/fixtures/demo.h"
#include "tests/fixtures/skip.h"
#include "tests/savegame/session.h"

#include "base/errors.h"
#include "platform/paths.h"
#include "savegame/backup.h"

#include <filesystem>
#include <iostream>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using fixtures::Bytes;
using fixtures::SavegameBuilder;
using sheet::StatCode;
using testing_support::expectedFile;
using fixtures::TestSession;

namespace {

class SaveTest : public ::testing::Test {
protected:
    // Writes the savegame and loads it.
    void load(const SavegameBuilder& b)
    {
        builder = b;
        original = b.build();
        fixtures::writeFile(path, original);
        s.ReadSavegame(path);
        s.progress.steps = 0;
    }
    // The start of each round of a table: the folder holds only the demo
    // savegame, loaded into `fresh` with the Monk's Strength raised to 12.
    void startRound(TestSession& fresh)
    {
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directory(dir.path());
        builder = fixtures::demoSavegame();
        original = builder.build();
        fixtures::writeFile(path, original);
        fresh.ReadSavegame(path);
        fresh.type("ST3", "12");
    }
    Bytes onDisk() const { return fixtures::readFile(path); }
    // The game saves `bytes` by renaming a file of its own over the savegame.
    void gameSavesByRename(const Bytes& bytes)
    {
        fixtures::writeFile(path + ".game", bytes);
#ifdef _WIN32
        // Windows lets no plain rename over a file the editor holds open; a
        // replace that moves the old file aside gets past it.
        EXPECT_FALSE(platform::replaceKeepingOld(path + ".game", path, path + ".old"));
        std::filesystem::remove(path + ".old");
#else
        std::filesystem::rename(path + ".game", path);
#endif
    }
    std::size_t at(int slot, int offset) const { return static_cast<std::size_t>(builder.positionOf(slot) + offset); }
    std::size_t insertion(int slot) const { return static_cast<std::size_t>(builder.insertionPoint(slot)); }

    fixtures::TempDir dir;
    std::string path = dir.file("SAVE3.sav");
    SavegameBuilder builder;
    Bytes original;
    TestSession s;
};

// The grown savegame is as large as the file; once it is on disk it is not
// kept.
TEST_F(SaveTest, ASaveKeepsNoGrownImage)
{
    load(fixtures::demoSavegame());
    s.type("ST3", std::to_string(builder.strengthOf(3) + 1).c_str());
    const savegame::SaveResult saved = s.WriteSavegame();
    EXPECT_EQ(saved.newSize, static_cast<std::int32_t>(original.size()) + 27);
    EXPECT_EQ(onDisk().size(), original.size() + 27);
    EXPECT_TRUE(s.globals().GrownImage.empty());
}

// A save whose bytes would be the savegame's own writes nothing and spends
// no backup, whatever the sheet went through: the folder stays byte for byte
// as it was, the bar takes its steps, and the savegame may still be saved.
TEST_F(SaveTest, ASaveThatChangesNoByteWritesNothing)
{
    struct Case {
        const char* label;
        // Typed in turn; an empty value: the field's text as loaded.
        std::vector<std::pair<const char*, std::string>> typed;
    };
    const fixtures::SavegameBuilder demo = fixtures::demoSavegame();
    const Case cases[] = {
        {"no edit", {}},
        {"the days to rest alone, which no savegame keeps", {{"TA1", "5"}}},
        {"a value typed as it was", {{"EP2", ""}}},
        {"a value changed and changed back", {{"EP1", "999"}, {"EP1", ""}}},
    };
    // Every file in the folder with its bytes.
    const auto folder = [&] {
        std::map<std::string, Bytes> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            files[entry.path().filename().string()] = fixtures::readFile(entry.path().string());
        return files;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directory(dir.path());
        load(demo);
        const auto folderBefore = folder();
        std::map<std::string, std::string> asLoaded;
        for (const auto& [name, value] : c.typed)
            asLoaded.emplace(name, s.text(name));
        for (const auto& [name, value] : c.typed)
            s.type(name, (value.empty() ? asLoaded[name] : value).c_str());
        const savegame::SaveResult r = s.WriteSavegame();
        EXPECT_TRUE(r.unchanged);
        EXPECT_TRUE(r.backupPath.empty());
        EXPECT_EQ(s.progress.steps, 13);
        EXPECT_EQ(folder(), folderBefore);
        EXPECT_TRUE(s.canSave()) << "the file still holds what was loaded";
    }
    // And a real edit after it saves, with its backup.
    s.type("ST3", std::to_string(demo.strengthOf(3) + 1).c_str());
    const savegame::SaveResult r = s.WriteSavegame();
    EXPECT_FALSE(r.unchanged);
    EXPECT_EQ(fixtures::readFile(r.backupPath), original);
    EXPECT_EQ(savegame::listBackups(path), std::vector<std::string>{r.backupPath});
    EXPECT_EQ(std::filesystem::path(r.backupPath).parent_path(), std::filesystem::path(path).parent_path());
}

TEST_F(SaveTest, RaisedStrengthInsertsZeroBlocksAtTheEndOfEachRun)
{
    struct Case {
        const char* label;
        std::map<int, int> gain; // slot -> points of Strength gained
    };
    const Case cases[] = {
        {"Monk +2", {{3, 2}}},
        {"Fighter +1 and Thief +2", {{1, 1}, {2, 2}}},
        {"all four", {{1, 3}, {2, 1}, {3, 1}, {4, 2}}},
        {"Mage up to 23", {{4, 14}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestSession fresh;
        std::filesystem::remove(path);
        builder = fixtures::demoSavegame();
        original = builder.build();
        fixtures::writeFile(path, original);
        fresh.ReadSavegame(path);

        std::map<std::size_t, std::uint8_t> changed;
        std::map<std::size_t, std::size_t> inserted;
        std::size_t growth = 0;
        for (const auto& [slot, points] : c.gain) {
            const int now = builder.strengthOf(slot) + points;
            const std::string name = "ST" + std::to_string(slot);
            fresh.type(name.c_str(), std::to_string(now).c_str());
            changed[at(slot, 79)] = static_cast<std::uint8_t>(now);
            changed[at(slot, 1091)] = static_cast<std::uint8_t>(3 * now);
            inserted[insertion(slot)] = static_cast<std::size_t>(27 * points);
            growth += static_cast<std::size_t>(27 * points);
        }
        const savegame::SaveResult r = fresh.WriteSavegame();
        const Bytes want = expectedFile(original, changed, inserted);
        EXPECT_EQ(onDisk(), want);
        EXPECT_EQ(static_cast<std::size_t>(r.newSize), original.size() + growth);
        EXPECT_EQ(fresh.globals().SaveFileSize, r.newSize);

        // Loading the result reads the new Strength as the new baseline, and a
        // second save from there grows it in the same way.
        TestSession again;
        again.ReadSavegame(path);
        // A byte at old index x moves on by the blocks inserted at or before x.
        const auto moved = [&](std::size_t x) {
            std::size_t by = 0;
            for (const auto& [point, n] : inserted)
                by += point <= x ? n : 0;
            return static_cast<std::int32_t>(x + by);
        };
        for (const auto& [slot, points] : c.gain) {
            EXPECT_EQ(again.strengthBaseline(slot), builder.strengthOf(slot) + points);
            EXPECT_EQ(again.data().FCharPos[slot], moved(static_cast<std::size_t>(builder.positionOf(slot))));
        }
    }
}

// The new file is put together from stretches of the loaded bytes, the
// records and the zero blocks: a record that runs across a point where blocks
// go in is split around them, and a Strength byte inside another character's
// record is the Strength's.
TEST_F(SaveTest, RecordsAcrossTheGrowthLandOnBothSidesOfTheBlocks)
{
    SavegameBuilder b = fixtures::demoSavegame();
    b.position(5, b.insertionPoint(3) - 50).position(6, b.positionOf(4) + 1091 - 10);
    load(b);
    s.type("ST3", std::to_string(builder.strengthOf(3) + 1).c_str());
    s.type("ST4", std::to_string(builder.strengthOf(4) + 2).c_str());
    s.type("KA5", "123");
    s.type("KG5", "234");
    s.WriteSavegame();

    const auto monk = static_cast<std::uint8_t>(builder.strengthOf(3) + 1);
    const auto mage = static_cast<std::uint8_t>(builder.strengthOf(4) + 2);
    const Bytes want = expectedFile(original,
                                    {{at(3, 79), monk},
                                     {at(3, 1091), static_cast<std::uint8_t>(3 * monk)},
                                     {at(4, 79), mage},
                                     {at(4, 1091), static_cast<std::uint8_t>(3 * mage)},
                                     {at(5, 45), 123},
                                     {at(5, 46), 0},
                                     {at(5, 87), 234},
                                     {at(5, 88), 0}},
                                    {{insertion(3), 27}, {insertion(4), 54}});
    EXPECT_EQ(onDisk(), want);
}

TEST_F(SaveTest, SecondSaveAfterReloadGrowsFromTheNewRun)
{
    load(fixtures::demoSavegame());
    s.type("ST3", "11");
    s.WriteSavegame();
    const Bytes first = onDisk();

    TestSession again;
    again.ReadSavegame(path);
    again.type("ST3", "12");
    again.WriteSavegame();
    const std::size_t monk = static_cast<std::size_t>(builder.positionOf(3));
    const std::size_t newRunEnd = monk + 1095 + 27 * 11;
    EXPECT_EQ(onDisk(), expectedFile(first, {{monk + 79, 12}, {monk + 1091, 36}}, {{newRunEnd, 27}}));
}

TEST_F(SaveTest, SheetValuesReachTheirRecordBytes)
{
    load(fixtures::demoSavegame());
    s.type("EP1", "999");
    s.type("KA3", "9999");
    s.field("KG4").setValue(-1); // a value the program set, never checked
    s.type("WA3", "513");
    s.field("WA1").setValue(200);
    s.type("KG5", "300");
    s.WriteSavegame();

    std::map<std::size_t, std::uint8_t> changed{
        {at(1, 71), 0xE7}, {at(1, 72), 0x03}, {at(3, 45), 0x0F}, {at(3, 46), 0x27}, {at(4, 87), 0xFF},
        {at(4, 88), 0xFF}, {at(3, 49), 0x01}, {at(3, 50), 0x02}, {at(1, 49), 200},  {at(5, 87), 0x2C},
        {at(5, 88), 0x01},
    };
    EXPECT_EQ(onDisk(), expectedFile(original, changed, {}));
}

TEST_F(SaveTest, ByteFieldOutOfRangeStopsBeforeTheFile)
{
    load(fixtures::demoSavegame());
    for (long double bad : {256.0L, -1.0L}) {
        SCOPED_TRACE(static_cast<double>(bad));
        s.type("EP1", "500");
        s.field("ES1").setValue(bad);
        EXPECT_THROW(s.WriteSavegame(), base::RangeError);
        EXPECT_EQ(onDisk(), original);
        EXPECT_EQ(s.image(), original);
        EXPECT_EQ(s.progress.steps, 0);
        EXPECT_TRUE(s.canSave());
        // Rows before the failing one are in the record already, later ones not.
        EXPECT_EQ(s.data().FRecords[1][71], 500 & 0xFF);
        EXPECT_EQ(s.data().FRecords[1][61], original[at(1, 61)]);
    }
    s.type("ES1", "20");
    s.WriteSavegame();
    EXPECT_EQ(onDisk(), expectedFile(original, {{at(1, 71), 500 & 0xFF}, {at(1, 72), 500 >> 8}, {at(1, 61), 20}}, {}));
}

TEST_F(SaveTest, RefusedUnlessTheLastLoadRanToItsEnd)
{
    EXPECT_THROW(s.WriteSavegame(), savegame::SaveRefusedError); // nothing loaded

    load(fixtures::demoSavegame());
    s.type("EP1", "999");
    s.WriteSavegame();
    EXPECT_FALSE(s.canSave());
    EXPECT_THROW(s.WriteSavegame(), savegame::SaveRefusedError); // already written

    const std::string broken = dir.file("broken.sav");
    SavegameBuilder().title(std::string(120, 'T')).write(broken);
    s.ReadSavegame(path);
    EXPECT_THROW(s.ReadSavegame(broken), base::RangeError);
    EXPECT_THROW(s.WriteSavegame(), savegame::SaveRefusedError); // partly loaded
    EXPECT_EQ(fixtures::readFile(broken), SavegameBuilder().title(std::string(120, 'T')).build());
}

TEST_F(SaveTest, FileProblemsAtSaveTimeWriteNothingAndAllowARetry)
{
    struct Case {
        const char* label;
        std::function<void(const std::string&)> spoil;
        bool refused; // changed content: refused rather than failed
    };
    const Case cases[] = {
        // Moved away, so that putting it back gives the very file that was
        // loaded: a copy with the same bytes is another file.
        {"deleted", [](const std::string& p) { std::filesystem::rename(p, p + ".away"); }, false},
        {"replaced by a folder",
         [](const std::string& p) {
             std::filesystem::rename(p, p + ".away");
             std::filesystem::create_directory(p);
         },
         false},
        {"written by the game",
         [](const std::string& p) {
             Bytes b = fixtures::readFile(p);
             b[100] ^= 0x5A;
             fixtures::writeFile(p, b);
         },
         true},
        {"grown by the game",
         [](const std::string& p) {
             Bytes b = fixtures::readFile(p);
             b.push_back(0);
             fixtures::writeFile(p, b);
         },
         true},
        {"replaced by another savegame", [](const std::string& p) { SavegameBuilder().title("Other").write(p); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(path);
        TestSession fresh;
        builder = fixtures::demoSavegame();
        original = builder.build();
        fixtures::writeFile(path, original);
        fresh.ReadSavegame(path);
        fresh.type("ST3", "12");
        fresh.type("EP2", "999");
        c.spoil(path);
        const bool wasFile = std::filesystem::is_regular_file(path);
        const Bytes spoilt = wasFile ? onDisk() : Bytes{};
        try {
            fresh.WriteSavegame();
            ADD_FAILURE() << "saved";
        } catch (const savegame::SaveRefusedError& e) {
            EXPECT_TRUE(c.refused) << e.what();
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
        } catch (const base::FileAccessError& e) {
            EXPECT_FALSE(c.refused) << e.what();
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
        }
        if (wasFile) {
            EXPECT_EQ(onDisk(), spoilt);
        }
        EXPECT_TRUE(savegame::listBackups(path).empty());
        EXPECT_EQ(fresh.image(), original);
        EXPECT_EQ(fresh.globals().SaveFileSize, static_cast<std::int32_t>(original.size()));
        EXPECT_TRUE(fresh.canSave());

        // Putting the file back makes the same save succeed, with the same bytes.
        if (std::filesystem::exists(path + ".away")) {
            std::filesystem::remove_all(path);
            std::filesystem::rename(path + ".away", path);
        } else {
            fixtures::writeFile(path, original); // in place
        }
        fresh.WriteSavegame();
        EXPECT_EQ(onDisk(), expectedFile(original,
                                         {{at(3, 79), 12}, {at(3, 1091), 36}, {at(2, 71), 0xE7}, {at(2, 72), 0x03}},
                                         {{insertion(3), 54}}));
        for (const std::string& b : savegame::listBackups(path))
            std::filesystem::remove(b);
    }
}

TEST_F(SaveTest, RetryAfterAFailedSaveDoesNotKeepItsStrengthByte)
{
    load(fixtures::demoSavegame());
    s.type("ST3", "12");
    std::filesystem::rename(path, path + ".away");
    EXPECT_THROW(s.WriteSavegame(), base::FileAccessError);
    std::filesystem::rename(path + ".away", path);
    s.field("ST3").setValue(builder.strengthOf(3)); // back to the Strength loaded
    s.WriteSavegame();
    EXPECT_EQ(onDisk(), original);
}

TEST_F(SaveTest, StrengthBelowItsLoadedValueIsRefused)
{
    // 25 is above what the field takes as a minimum; the growth still counts from 25.
    load(SavegameBuilder().strength(1, 25));
    s.WriteSavegame(); // unchanged: no growth
    EXPECT_EQ(onDisk(), original);

    load(SavegameBuilder().strength(1, 25));
    ASSERT_TRUE(s.field("ST1").leave());
    sheet::clampToLimits(s.field("ST1")); // now 23
    EXPECT_THROW(s.WriteSavegame(), savegame::SaveRefusedError);
    EXPECT_EQ(onDisk(), original);
    EXPECT_EQ(s.image(), original);
}

TEST_F(SaveTest, CharactersOutOfOrderCannotGrow)
{
    // The Fighter lies before the Monk: his blocks would land inside the Monk's stretch.
    SavegameBuilder b;
    b.position(1, 1500).position(3, 1500 + 1095 + 27 * 14 + 300);
    load(b);
    s.type("EP3", "5");
    s.WriteSavegame(); // no Strength gained: written as it is
    EXPECT_EQ(onDisk(), expectedFile(original, {{at(3, 71), 5}, {at(3, 72), 0}}, {}));

    load(b);
    s.type("ST1", "15");
    EXPECT_THROW(s.WriteSavegame(), savegame::SaveRefusedError);
    EXPECT_EQ(onDisk(), original);
}

TEST_F(SaveTest, StrengthRunPastTheEndFailsWhetherOrNotItChanged)
{
    SavegameBuilder b;
    const auto size = static_cast<std::int64_t>(b.insertionPoint(2)) - 10; // cuts into the Thief's run
    b.position(5, 1000).position(6, 1200).size(size);
    load(b);
    EXPECT_THROW(s.WriteSavegame(), base::RangeError);
    EXPECT_EQ(onDisk(), original);
    s.type("ST2", "13");
    EXPECT_THROW(s.WriteSavegame(), base::RangeError);
    EXPECT_EQ(onDisk(), original);
    EXPECT_EQ(s.image(), original);
    EXPECT_TRUE(s.canSave());
}

#ifndef _WIN32
TEST_F(SaveTest, AFileSizeLimitStopsTheGrowthBeforeAnyByteChanges)
{
    load(fixtures::demoSavegame());
    s.type("ST3", "20");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The savegame fits under the limit, the grown file does not.
        rlimit limit{static_cast<rlim_t>(original.size() + 100), static_cast<rlim_t>(original.size() + 100)};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            s.WriteSavegame();
        } catch (const base::FileAccessError&) {
            // What the program does with the signal is its own: the save
            // leaves its disposition as it was.
            struct sigaction now{};
            if (::sigaction(SIGXFSZ, nullptr, &now) != 0 || now.sa_handler != SIG_DFL)
                _exit(6);
            _exit(s.image() == original ? 3 : 4);
        } catch (...) {
            _exit(5);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(onDisk(), original);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
        << "a backup or a new file was left behind";
}
#endif

// Failures injected between the steps of the replacement: whatever step
// fails, the savegame is byte for byte as it was, no backup or new file is
// left, and the same save then goes through.
TEST_F(SaveTest, AFailureAtAnyStepOfTheReplaceLeavesEverythingAsItWas)
{
    using savegame::ReplaceStep;
    struct Case {
        const char* label;
        ReplaceStep step;
        std::error_code error;
    };
    const Case cases[] = {
        {"the write fails", ReplaceStep::Written, std::make_error_code(std::errc::io_error)},
        {"the disk is full", ReplaceStep::Written, std::make_error_code(std::errc::no_space_on_device)},
        {"the flush fails", ReplaceStep::Flushed, std::make_error_code(std::errc::io_error)},
        {"the backup fails", ReplaceStep::BackedUp, std::make_error_code(std::errc::io_error)},
        {"the lock fails", ReplaceStep::Locked, std::make_error_code(std::errc::no_lock_available)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestSession fresh;
        startRound(fresh);
        savegame::ReplaceHook hook = [&](ReplaceStep step) { return step == c.step ? c.error : std::error_code{}; };
        fresh.setReplaceHook(hook);
        try {
            fresh.WriteSavegame();
            ADD_FAILURE() << "saved";
        } catch (const base::FileAccessError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(path), std::string::npos) << what;
            EXPECT_NE(what.find(platform::describe(c.error)), std::string::npos) << what;
            EXPECT_NE(what.find("Nothing was written"), std::string::npos) << what;
        }
        EXPECT_EQ(onDisk(), original);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
            << "a backup or a new file was left behind";
        EXPECT_TRUE(fresh.canSave());

        fresh.setReplaceHook({});
        const savegame::SaveResult r = fresh.WriteSavegame();
        EXPECT_EQ(onDisk(), expectedFile(original, {{at(3, 79), 12}, {at(3, 1091), 36}}, {{insertion(3), 54}}));
        EXPECT_EQ(fixtures::readFile(r.backupPath), original);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2)
            << "the old savegame or a new file was left behind";
    }
}

// Once the new savegame is in its place the save stands: a folder that
// cannot be flushed after that is a warning, the backup stays, and the
// savegame is not loaded again over it. The same for a restore that brings
// back a savegame that was gone.
TEST_F(SaveTest, AFailureAfterTheRenameIsAWarningAndTheBackupStays)
{
    const std::error_code io = std::make_error_code(std::errc::io_error);
    const savegame::ReplaceHook hook = [&](savegame::ReplaceStep step) {
        return step == savegame::ReplaceStep::Replaced ? io : std::error_code{};
    };
    TestSession fresh;
    startRound(fresh);
    fresh.setReplaceHook(hook);
    const savegame::SaveResult r = fresh.WriteSavegame();
    EXPECT_EQ(onDisk(), expectedFile(original, {{at(3, 79), 12}, {at(3, 1091), 36}}, {{insertion(3), 54}}));
    EXPECT_EQ(fixtures::readFile(r.backupPath), original);
    EXPECT_EQ(savegame::listBackups(path), std::vector<std::string>{r.backupPath});
    EXPECT_NE(r.warning.find("Saved '" + path + "'"), std::string::npos) << r.warning;
    EXPECT_NE(r.warning.find(platform::describe(io)), std::string::npos) << r.warning;
    EXPECT_NE(r.warning.find("power cut"), std::string::npos) << r.warning;
    EXPECT_FALSE(fresh.canSave());

    std::filesystem::remove(path);
    savegame::ReplaceOptions restore;
    restore.hook = &hook;
    const savegame::ReplaceResult back = savegame::replaceSavegame(path, original, restore);
    EXPECT_EQ(onDisk(), original);
    EXPECT_TRUE(back.backup.empty());
    EXPECT_NE(back.warning.find("power cut"), std::string::npos) << back.warning;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "a new file was left behind";
}

// The game saves after the new file is written and the backup made: just
// before the last look, or (where the file system can exchange two names)
// in the last moment before the new file is put in place. The save is
// refused and the game's file stays in its place, whole.
TEST_F(SaveTest, TheGameWritingJustBeforeTheRenameIsNotOverwritten)
{
    using savegame::ReplaceStep;
    struct Case {
        const char* label;
        bool inPlace; // or by a rename of its own
        ReplaceStep step;
    };
    std::vector<Case> cases = {{"in place, before the last look", true, ReplaceStep::BeforeCheck},
                               {"by a rename, before the last look", false, ReplaceStep::BeforeCheck}};
#if defined(__linux__) || defined(_WIN32)
    cases.push_back({"in place, as the new file goes in", true, ReplaceStep::Placing});
    cases.push_back({"by a rename, as the new file goes in", false, ReplaceStep::Placing});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestSession fresh;
        startRound(fresh);
        if (c.step == ReplaceStep::Placing) {
            // Linux exchanges the two names, Windows moves the old file aside.
            const std::string a = dir.file("a"), b = dir.file("b"), kept = dir.file("c");
            fixtures::writeFile(a, {});
            fixtures::writeFile(b, {});
            std::error_code ec = platform::exchangeFiles(a, b);
            if (ec == std::errc::function_not_supported)
                ec = platform::replaceKeepingOld(a, b, kept);
            std::filesystem::remove(a);
            std::filesystem::remove(b);
            std::filesystem::remove(kept);
            if (ec) {
                // A file system that can do neither has its last look by
                // path; the cases before the last look cover it.
                if (fixtures::requireAll())
                    ADD_FAILURE() << "DUSKMOOR_REQUIRE_ALL=1, but this file system neither exchanges names nor "
                                     "keeps a replaced file";
                continue;
            }
        }
        Bytes game = original;
        game[at(1, 71)] ^= 0x11;
        savegame::ReplaceHook hook = [&](ReplaceStep step) {
            if (step == c.step) {
                if (c.inPlace) {
                    fixtures::writeFile(path, game);
                } else {
                    gameSavesByRename(game);
                }
            }
            return std::error_code{};
        };
        fresh.setReplaceHook(hook);
        try {
            fresh.WriteSavegame();
            ADD_FAILURE() << "saved";
        } catch (const savegame::SaveRefusedError& e) {
            EXPECT_NE(std::string(e.what()).find("changed on disk"), std::string::npos) << e.what();
        }
        EXPECT_EQ(onDisk(), game);
        EXPECT_TRUE(savegame::listBackups(path).empty());
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
        EXPECT_TRUE(fresh.canSave());
    }
}

// The game saves as the new file goes in, and again while its save is put
// back: its newer save ends in place, the older one as the newest backup,
// and the message names it; the editor's new file is gone.
TEST_F(SaveTest, TheGameSavingAgainWhileItsSaveIsPutBackLosesNeither)
{
    using savegame::ReplaceStep;
    TestSession fresh;
    startRound(fresh);
    Bytes first = original;
    first[at(1, 71)] ^= 0x11;
    Bytes second = original;
    second[at(1, 71)] ^= 0x22;
    int puttingBack = 0;
    savegame::ReplaceHook hook = [&](ReplaceStep step) {
        if (step == ReplaceStep::Placing)
            gameSavesByRename(first);
        if (step == ReplaceStep::PuttingBack && ++puttingBack == 1)
            gameSavesByRename(second);
        return std::error_code{};
    };
    fresh.setReplaceHook(hook);
    try {
        fresh.WriteSavegame();
        ADD_FAILURE() << "saved";
    } catch (const savegame::SaveRefusedError& e) {
        EXPECT_NE(std::string(e.what()).find("changed on disk"), std::string::npos) << e.what();
        const std::vector<std::string> backups = savegame::listBackups(path);
        ASSERT_EQ(backups.size(), 1u) << e.what();
        EXPECT_NE(std::string(e.what()).find(backups.front()), std::string::npos) << e.what();
        EXPECT_EQ(fixtures::readFile(backups.front()), first);
    }
    EXPECT_EQ(onDisk(), second);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// The game saves again just after the put-back removed the editor's new
// file: the file system may hand that file's number to the game's new file,
// but the editor holds its file open until it has decided, so the game's
// save is taken for the game's, and the message says what is there.
TEST_F(SaveTest, AGameSaveRightAfterThePutBackIsTheGames)
{
#ifdef _WIN32
    // Windows renames no file held open, so the new file is closed before
    // its rename there; NTFS does not hand a file's number on at once, but
    // Wine, where this runs, gives the host's inode numbers.
    GTEST_SKIP() << "the new file is not held open on Windows";
#endif
    using savegame::ReplaceStep;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        TestSession fresh;
        startRound(fresh);
        Bytes first = original;
        first[at(1, 71)] ^= 0x11;
        Bytes second = original;
        second[at(1, 71)] ^= 0x22;
        savegame::ReplaceHook hook = [&](ReplaceStep step) {
            if (step == ReplaceStep::Placing)
                gameSavesByRename(first);
            if (step == ReplaceStep::PutBack)
                gameSavesByRename(second);
            return std::error_code{};
        };
        fresh.setReplaceHook(hook);
        try {
            fresh.WriteSavegame();
            ADD_FAILURE() << "saved";
        } catch (const savegame::SaveRefusedError& e) {
            EXPECT_NE(std::string(e.what()).find("changed on disk"), std::string::npos) << e.what();
        } catch (const base::Error& e) {
            ADD_FAILURE() << "a false message: " << e.what();
        }
        EXPECT_EQ(onDisk(), second);
        EXPECT_TRUE(savegame::listBackups(path).empty());
    }
}

// A save killed between making its backup and its exchange leaves a backup
// that is a second name of the savegame. The next save takes it as its own
// backup rather than making one more of the same bytes; once the new
// savegame is in place it no longer changes with the savegame.
TEST_F(SaveTest, ABackupLeftAsASecondNameOfTheSavegameIsTheNextSavesBackup)
{
    load(fixtures::demoSavegame());
    const std::string stale = savegame::backupName(path, 1800000000, 1);
    ASSERT_FALSE(platform::hardLink(path, stale));
    s.type("ST3", "12");
    const savegame::SaveResult r = s.WriteSavegame();
    EXPECT_EQ(r.backupPath, stale);
    EXPECT_EQ(savegame::listBackups(path), std::vector<std::string>{r.backupPath});
    EXPECT_EQ(fixtures::readFile(r.backupPath), original);
    std::error_code ec;
    EXPECT_NE(platform::idOf(r.backupPath, ec), platform::idOf(path, ec));
}

#ifndef _WIN32
TEST_F(SaveTest, ThePrivateSavegameStaysPrivateAndSoDoesItsBackup)
{
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}}) {
        SCOPED_TRACE(mode);
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directory(dir.path());
        TestSession fresh;
        fixtures::demoSavegame().write(path);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        fresh.ReadSavegame(path);
        fresh.type("ST3", "12");
        const savegame::SaveResult r = fresh.WriteSavegame();
        struct stat st{};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        ASSERT_EQ(::stat(r.backupPath.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
}

// A savegame reached through a link (to a synced folder, say): the save
// replaces the file the link names, and the link stays a link.
TEST_F(SaveTest, ASavegameReachedThroughALinkKeepsTheLink)
{
    const std::filesystem::path real = std::filesystem::path(dir.path()) / "real";
    std::filesystem::create_directory(real);
    const std::string target = (real / "SAVE3.sav").string();
    builder = fixtures::demoSavegame();
    original = builder.build();
    fixtures::writeFile(target, original);
    const std::string link = dir.file("linked.sav");
    std::filesystem::create_symlink(target, link);
    s.ReadSavegame(link);
    s.type("ST3", "12");
    const savegame::SaveResult r = s.WriteSavegame();
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(fixtures::readFile(target), expectedFile(original, {{at(3, 79), 12}, {at(3, 1091), 36}}, {{insertion(3), 54}}));
    EXPECT_EQ(std::filesystem::path(r.backupPath).parent_path(), real);
    EXPECT_EQ(fixtures::readFile(r.backupPath), original);
    EXPECT_EQ(savegame::listBackups(link), std::vector<std::string>{r.backupPath});
}
#endif

} // namespace
