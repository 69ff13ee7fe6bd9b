/*
 * Checks what a load takes out of a savegame. A builder writes a file with known contents,
 * ReadSavegame() reads it into a session, and the tests compare fields, positions and image with
 * what the builder reports. Much of this concerns the search for names: it ignores case, the last
 * match wins, and a name that is not found falls back to another position, which also decides the
 * player's slot. Failures come in two kinds: contents that break the format forbid saving, while a
 * file that cannot be read leaves the session as it was.
 */
#include "tests/fixtures/demo.h"
#include "tests/savegame/session.h"

#include "base/errors.h"

#include <filesystem>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <functional>

using fixtures::SavegameBuilder;
using sheet::StatCode;
using fixtures::TestSession;

namespace {

// The loads of one test can share the session s, so a later load starts from what the earlier one
// left.
class LoadTest : public ::testing::Test {
protected:
    // Writing under the same name replaces the earlier file; a test that needs both savegames
    // gives the second its own name.
    std::string write(const SavegameBuilder& b, const std::string& name = "SAVE1.sav")
    {
        const std::string path = dir.file(name);
        b.write(path);
        return path;
    }
    fixtures::TempDir dir;
    TestSession s;
};

TEST_F(LoadTest, DemoFillsEveryFieldAndLocatesEveryCharacter)
{
    const SavegameBuilder b = fixtures::demoSavegame();
    const std::string path = write(b);
    s.ReadSavegame(path);

    // The savegame of 5 MiB further down must give the same 14 steps, so the count does not grow
    // with the file.
    EXPECT_EQ(s.progress.steps, 14);
    EXPECT_TRUE(s.canSave());
    EXPECT_EQ(s.globals().SaveFileName, path);
    EXPECT_EQ(s.globals().SaveFileSize, static_cast<std::int32_t>(b.build().size()));
    EXPECT_EQ(s.image(), b.build());
    EXPECT_STREQ(s.data().FTitleText, "Im Moor bei Graufurt, Tag 31");
    EXPECT_STREQ(s.data().FPlayerNameText, "Kestrel");
    EXPECT_EQ(s.data().FPlayerSlot, 2);
    EXPECT_EQ(s.globals().SearchPattern, "venka");
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(s.data().FCharPos[k], b.positionOf(k)) << "slot " << k;
    // The player plays the Thief under the name Kestrel, so the position of the player's name and
    // that of the Thief are the same.
    EXPECT_EQ(s.data().FPlayerNamePos, b.positionOf(2));

    // One value of each width and kind, in main and companion slots.
    const std::pair<const char*, const char*> shown[] = {
        {"EP1", "412"}, {"GM2", "288"}, {"ES3", "14"}, {"ST1", "14"}, {"ST4", "9"}, {"KA3", "61"}, {"KG4", "58"},
        {"WA3", "35"},  {"WG4", "90"},  {"WA1", "0"},  {"AT4", "8"},  {"PA2", "12"}, {"KA5", "38"}, {"KG6", "47"},
        {"TA1", "3"},
    };
    for (const auto& [name, text] : shown)
        EXPECT_EQ(s.text(name), text) << name;
    for (int k = 1; k <= 4; ++k) {
        // The Strength in the file becomes the field's minimum if the field can take it as one,
        // and the baseline keeps it in either case.
        EXPECT_EQ(s.sheet.field(StatCode::ST, k).minValue(), b.strengthOf(k)) << "ST" << k;
        EXPECT_EQ(s.strengthBaseline(k), b.strengthOf(k));
    }
}

TEST_F(LoadTest, WideFieldsReadLittleEndianAndMentalPowerWidthDependsOnSlot)
{
    SavegameBuilder b;
    // These values need two bytes, the low one first: 300 is 0x012C and is stored as 2C 01. Read
    // the wrong way round it would show as 11265.
    b.stat(1, StatCode::EP, 999).stat(3, StatCode::KG, 9999).stat(4, StatCode::WG, 300);
    // In slots 1 and 2 the byte after mental power is not part of it.
    b.stat(1, StatCode::WA, 200).recordByte(1, 50, 0x7F).recordByte(2, 102, 0x11);
    s.ReadSavegame(write(b));
    EXPECT_EQ(s.text("EP1"), "999");
    EXPECT_EQ(s.text("KG3"), "9999");
    EXPECT_EQ(s.text("WG4"), "300");
    // With the next byte, 0x7F, taken in as a high byte, this would be 200 + 127 * 256 = 32712.
    EXPECT_EQ(s.text("WA1"), "200");
    EXPECT_EQ(s.text("WG2"), "0");
}

struct SlotCase {
    const char* label;
    std::function<void(SavegameBuilder&)> setup;
    // 0 if the player's name leads to none of the four main characters.
    int expectedSlot;
    // Expected FCharPos of slots 1-4 and FPlayerNamePos, given the builder.
    std::function<std::array<std::int32_t, 5>(const SavegameBuilder&)> expectedPositions;
};

TEST_F(LoadTest, PlayerSlotRules)
{
    const auto at = [](const SavegameBuilder& b, int k) { return b.positionOf(k); };
    // A slot is the player's if its own name is missing, and it then takes the position of the
    // player's name. It is also the player's if the player's name is that character's own, in
    // whatever case. With neither, the slot is 0 and the position found for the player's name is
    // the one in the header.
    const SlotCase cases[] = {
        {"plays the Thief under an own name", [](SavegameBuilder& b) { b.playerName("Kestrel").playerPlays(2); }, 2,
         [&](const SavegameBuilder& b) {
             // The Thief's own name is not in the file, so slot 2 takes the place where Kestrel
             // was found: the second and the last value agree.
             return std::array{at(b, 1), at(b, 2), at(b, 3), at(b, 4), at(b, 2)};
         }},
        {"plays the Fighter under an own name", [](SavegameBuilder& b) { b.playerName("Kestrel").playerPlays(1); }, 1,
         [&](const SavegameBuilder& b) {
             return std::array{at(b, 1), at(b, 2), at(b, 3), at(b, 4), at(b, 1)};
         }},
        {"kept the Monk's name, written in capitals", [](SavegameBuilder& b) { b.playerName("BREGA"); }, 3,
         [&](const SavegameBuilder& b) {
             return std::array{at(b, 1), at(b, 2), at(b, 3), at(b, 4), at(b, 3)};
         }},
        {"a name that matches no character", [](SavegameBuilder& b) { b.playerName("Rowan"); }, 0,
         [&](const SavegameBuilder& b) {
             return std::array{at(b, 1), at(b, 2), at(b, 3), at(b, 4), savegame::kPlayerNameOffset};
         }},
        {"an empty player's name", [](SavegameBuilder& b) { b.playerName(""); }, 4,
         [&](const SavegameBuilder& b) {
             // An empty name gives the search nothing to find. The position stays at that of the
             // Mage, and so slot 4 counts as played.
             return std::array{at(b, 1), at(b, 2), at(b, 3), at(b, 4), at(b, 4)};
         }},
        {"the Fighter's name only within the first 20 bytes",
         [](SavegameBuilder& b) { b.omitName(1).bytesAt(5, "galvek"); }, 1,
         [&](const SavegameBuilder& b) {
             // The name at offset 5 does not count as found. The Fighter is therefore missing and
             // takes the position of the player's name, which here is the one in the header.
             return std::array{savegame::kPlayerNameOffset, at(b, 2), at(b, 3), at(b, 4), savegame::kPlayerNameOffset};
         }},
        {"the Mage's name in mixed case", [](SavegameBuilder& b) { b.name(4, "Mirela"); }, 0,
         [&](const SavegameBuilder& b) {
             // The search ignores case and finds the Mage, so slot 4 is not taken for a missing
             // character and no slot is the player's.
             return std::array{at(b, 1), at(b, 2), at(b, 3), at(b, 4), savegame::kPlayerNameOffset};
         }},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.label);
        SavegameBuilder b;
        c.setup(b);
        TestSession fresh;
        fresh.ReadSavegame(write(b));
        EXPECT_EQ(fresh.data().FPlayerSlot, c.expectedSlot);
        const auto want = c.expectedPositions(b);
        // FCharPos counts its slots from 1, the array of expected values from 0.
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(fresh.data().FCharPos[k], want[static_cast<std::size_t>(k - 1)]) << "slot " << k;
        EXPECT_EQ(fresh.data().FPlayerNamePos, want[4]);
        // Loading it again, after another savegame, decides the same.
        fresh.ReadSavegame(write(SavegameBuilder().playerPlays(3), "other.sav"));
        fresh.ReadSavegame(write(b));
        EXPECT_EQ(fresh.data().FPlayerSlot, c.expectedSlot);
    }
}

TEST_F(LoadTest, FighterNotFoundTakesOneMoreThanTheNamesLastNul)
{
    // The Fighter's fallback position is read before the Fighter is searched:
    // one more than the index of the NUL that ended the player's name.
    SavegameBuilder b;
    // Kestrel fills the indices 0 to 6 and its NUL stands at 7, so the Fighter falls back to 8.
    b.playerName("Kestrel").omitName(1).omitName(2).omitName(3).omitName(4);
    s.ReadSavegame(write(b));
    // Every main name is missing: all four positions chain from 8, slot 4 wins
    // and takes the player's name, which is found only in the header.
    EXPECT_EQ(s.data().FCharPos[1], 8);
    // The Thief and the Monk are not found either and take over the position of the slot before
    // them.
    EXPECT_EQ(s.data().FCharPos[2], 8);
    EXPECT_EQ(s.data().FCharPos[3], 8);
    EXPECT_EQ(s.data().FCharPos[4], savegame::kPlayerNameOffset);
    EXPECT_EQ(s.data().FPlayerSlot, 4);
}

TEST_F(LoadTest, LastNonOverlappingMatchWins)
{
    SavegameBuilder b;
    // Lies behind the names the builder has placed, so the bytes put here and at late + 10 are the
    // last matches in the file.
    const std::int32_t late = b.positionOf(6) + 200;
    b.playerName("Aa").bytesAt(late, "aaa").bytesAt(2000, "TESSEL").bytesAt(late + 10, "TeSsEl");
    s.ReadSavegame(write(b));
    // "aaa" holds one match of "aa" at its start; the search resumes after it.
    EXPECT_EQ(s.data().FPlayerNamePos, late);
    // Three spellings of the Thief's name are in the file; case does not matter, and the one
    // furthest back is taken, not the one at 2000.
    EXPECT_EQ(s.data().FCharPos[2], late + 10);
}

TEST_F(LoadTest, NamesAcrossTheStretchesALargeFileIsReadIn)
{
    // The load reads a large file a few MiB at a time from its end; names
    // that straddle the seams between those reads are found as anywhere else.
    constexpr std::int32_t kMiB = 1 << 20;
    SavegameBuilder b;
    b.playerName("Kakak").omitName(2).tail(100);
    // The characters end 100 bytes before the end of the file, so their own names lie far from the
    // seams and are found in the usual way.
    b.charactersFrom(5 * kMiB - b.charactersLength() - 100).size(5 * kMiB);
    // The Thief's name only before the characters, last across the 4 MiB
    // seam; the player's name in a cluster of overlapping matches across the
    // 2 MiB seam, of which the forward search takes the second.
    b.bytesAt(kMiB, "tessel").bytesAt(4 * kMiB - 3, "TESSEL").bytesAt(2 * kMiB - 5, "kakakakakak");
    s.ReadSavegame(write(b));

    EXPECT_EQ(s.image(), b.build());
    // TES lies before the seam and SEL behind it. The copy at 1 MiB is whole but stands earlier,
    // so it must lose.
    EXPECT_EQ(s.data().FCharPos[2], 4 * kMiB - 3);
    // In the eleven letters from 2 MiB - 5, kakak matches at index 0. The search resumes at index
    // 5, an a, and matches again at index 6: 2 MiB - 5 + 6 = 2 MiB + 1.
    EXPECT_EQ(s.data().FPlayerNamePos, 2 * kMiB + 1);
    for (int k : {1, 3, 4, 5, 6})
        EXPECT_EQ(s.data().FCharPos[k], b.positionOf(k)) << "slot " << k;
    EXPECT_EQ(s.progress.steps, 14);
}

TEST_F(LoadTest, MissingCompanionsTakeThePositionSearchedBeforeThem)
{
    SavegameBuilder b;
    b.playerName("Kestrel").playerPlays(2).omitName(5).omitName(6);
    s.ReadSavegame(write(b));
    // The player's name is searched before the companions and was found in the Thief's place, so
    // both missing companions end up there.
    EXPECT_EQ(s.data().FCharPos[5], b.positionOf(2));
    EXPECT_EQ(s.data().FCharPos[6], b.positionOf(2));
    // With the same position the same bytes are read, so the companion's fields show the Thief's
    // values.
    EXPECT_EQ(s.data().FRecords[5], s.data().FRecords[2]);
    EXPECT_EQ(s.text("KA5"), s.text("KA2"));
}

TEST_F(LoadTest, HeaderTextLimits)
{
    // The longest texts that load: 99 characters for the title and 14 for the player's name. One
    // more of either stops the load below.
    const std::string title99(99, 'T');
    s.ReadSavegame(write(SavegameBuilder().title(title99).playerName(std::string(14, 'n'))));
    EXPECT_EQ(s.data().title(), title99);
    EXPECT_EQ(s.data().playerName(), std::string(14, 'n'));

    struct Case {
        const char* label;
        SavegameBuilder builder;
    };
    const Case cases[] = {
        {"title of 100 characters", SavegameBuilder().title(std::string(100, 'T'))},
        {"player's name of 15 characters", SavegameBuilder().playerName(std::string(15, 'n'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestSession fresh;
        // The format error for these same texts is a kind of range error, so callers that know
        // just the base type still catch it.
        EXPECT_THROW(fresh.ReadSavegame(write(c.builder)), base::RangeError);
        EXPECT_FALSE(fresh.canSave());
    }
}

TEST_F(LoadTest, StopsWithRangeErrorWhereARecordLeavesTheFile)
{
    s.ReadSavegame(write(fixtures::demoSavegame()));
    const std::string before = s.text("KA6");

    struct Case {
        const char* label;
        SavegameBuilder builder;
    };
    // Both files get this size, so the position alone decides whether the last record fits.
    const auto size = static_cast<std::int64_t>(SavegameBuilder().build().size());
    const Case cases[] = {
        {"a file shorter than the title's offset", SavegameBuilder().size(60)},
        {"a name 100 bytes before the end", SavegameBuilder().position(6, static_cast<std::int32_t>(size - 100)).size(size)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_THROW(s.ReadSavegame(write(c.builder, "broken.sav")), base::RangeError);
        // The failed load takes away the right to save although the sheet keeps the old values, so
        // these cannot be written over the broken file.
        EXPECT_FALSE(s.canSave());
        // The sheet still shows the savegame loaded before.
        EXPECT_EQ(s.text("KA6"), before);
    }
    // A name exactly 112 bytes before the end still loads.
    s.ReadSavegame(write(SavegameBuilder().position(6, static_cast<std::int32_t>(size - 112)).size(size)));
    // The record takes the bytes from size - 112 to size - 1, the last of the file. One byte later
    // it would no longer fit.
    EXPECT_TRUE(s.canSave());
}

TEST_F(LoadTest, AFileThatCannotBeReadChangesNothing)
{
    const SavegameBuilder b = fixtures::demoSavegame();
    const std::string good = write(b);
    s.ReadSavegame(good);
    // An edit that is not saved yet: it must outlast each failed load below, which a look at the
    // image alone would not show.
    s.type("EP1", "77");
    const auto image = s.image();

    const std::string empty = dir.file("empty.sav");
    fixtures::writeFile(empty, {});
    const std::string folder = dir.file("folder.sav");
    std::filesystem::create_directory(folder);
    struct Case {
        std::string path;
        const char* reason; // as the message says it
    };
    std::vector<Case> cases = {
        {dir.file("missing.sav"), "there is no such file"},
        {empty, "the file is empty"},
        {folder, "is a directory"},
#ifndef _WIN32
        {dir.file(std::string(300, 'x') + ".sav"), "file name too long"},
        {"/dev/null", "not a regular file"},
#endif
    };
#ifndef _WIN32
    const std::string fifo = dir.file("fifo.sav");
    // Opening a FIFO for reading normally waits for a writer, and none comes here. A load that did
    // so would hang instead of reporting the reason.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({fifo, "not a regular file"});
    const std::string loop = dir.file("loop.sav");
    // The link points to itself, so following it never reaches a file and the system gives up with
    // an error.
    std::filesystem::create_symlink(loop, loop);
    cases.push_back({loop, "too many levels of symbolic links"});
#endif
    // The cases run in one session without a new load between them, so damage done by one of them
    // shows in the checks after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            s.ReadSavegame(c.path);
            ADD_FAILURE() << "loaded";
        } catch (const base::FileAccessError& e) {
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        EXPECT_EQ(s.globals().SaveFileName, good);
        EXPECT_EQ(s.image(), image);
        EXPECT_EQ(s.text("EP1"), "77");
        // Unlike a load stopped by the file's contents, this one leaves the earlier savegame fit
        // to be saved.
        EXPECT_TRUE(s.canSave());
        EXPECT_EQ(s.data().FPlayerSlot, 2);
    }
}

#ifndef _WIN32
// Load only reads: a savegame the player may only read loads, and its save
// then says why it cannot be made. (As nobody, where the tests run as root:
// tests/faults/between_load_and_save_test.cpp.)
TEST_F(LoadTest, AReadOnlySavegameLoads)
{
    const SavegameBuilder b = fixtures::demoSavegame();
    const std::string path = write(b);
    // Takes the write permission from everyone, so a load that asked for write access as well
    // would fail for an ordinary user.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    s.ReadSavegame(path);
    EXPECT_EQ(s.data().FPlayerSlot, 2);
    EXPECT_EQ(fixtures::readFile(path), b.build());
}
#endif

TEST_F(LoadTest, StrengthAboveTheFieldsMaximumKeepsItsBaselineApart)
{
    s.ReadSavegame(write(SavegameBuilder().strength(3, 15)));
    EXPECT_EQ(s.field("ST3").minValue(), 15);

    s.ReadSavegame(write(SavegameBuilder().strength(3, 25), "strong.sav"));
    EXPECT_EQ(s.text("ST3"), "25");
    // Still the 15 that the first load set.
    EXPECT_EQ(s.field("ST3").minValue(), 15); // the field cannot take 25 as its minimum
    // The baseline has no such limit and holds what the file says, which is why it is kept apart
    // from the minimum.
    EXPECT_EQ(s.strengthBaseline(3), 25);
    ASSERT_TRUE(s.field("ST3").leave());
    sheet::clampToLimits(s.field("ST3"));
    // Clamping brings the value down to the field's maximum, 23, which is below the baseline of
    // 25.
    EXPECT_EQ(s.text("ST3"), "23");
}

} // namespace
