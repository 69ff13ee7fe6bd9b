#include "tests/fixtures/demo.h"
#include "tests/savegame/session.h"

#include "savegame/check.h"

#include <cstdlib>
#include <vector>

using fixtures::SavegameBuilder;
using savegame::Finding;
using sheet::StatCode;
using testing_support::TestSession;

namespace {

// The findings expected, written from the format and the game's limits.
Finding outside(int slot, StatCode code, std::int64_t value, std::int64_t limit, bool above)
{
    Finding f;
    f.kind = Finding::Kind::outsideLimits;
    f.slot = slot;
    f.code = code;
    f.value = value;
    f.limit = limit;
    f.aboveLimit = above;
    return f;
}

Finding placed(Finding::Kind kind, int slot, std::int64_t position, std::int64_t reach, std::int64_t size,
               int other = 0)
{
    Finding f;
    f.kind = kind;
    f.slot = slot;
    f.position = position;
    f.reach = reach;
    f.fileSize = size;
    f.otherSlot = other;
    return f;
}

Finding shared(int slot, int other, std::int64_t position, std::int64_t size)
{
    return placed(Finding::Kind::sharedPosition, slot, position, 0, size, other);
}

// A main character's Strength byte is 1091 bytes after its name; its run of
// 27-byte blocks starts 1095 bytes after it.
Finding pastEnd(int slot, std::int64_t position, std::int64_t size)
{
    return placed(Finding::Kind::recordPastEnd, slot, position, position + 1092, size);
}

Finding shortRun(int slot, std::int64_t position, int strength, std::int64_t size)
{
    return placed(Finding::Kind::shortFile, slot, position, position + 1095 + 27 * strength, size);
}

class CheckTest : public ::testing::Test {
protected:
    std::vector<Finding> load(const fixtures::Bytes& bytes)
    {
        const std::string path = dir.file("SAVE1.sav");
        fixtures::writeFile(path, bytes);
        s.ReadSavegame(path);
        EXPECT_TRUE(s.canSave()); // the load itself runs to its end, as ever
        return savegame::checkSavegame(s.data(), s.globals().FileImage.bytes());
    }
    fixtures::TempDir dir;
    TestSession s;
};

// The companions ahead of the main characters, in the header's filler, so
// that the file can end inside the last main character, the Thief.
SavegameBuilder companionsFirst()
{
    return SavegameBuilder().position(5, 600).position(6, 800);
}

TEST_F(CheckTest, DamagedSavegamesGiveTheirFindings)
{
    const SavegameBuilder plain = companionsFirst();
    const std::int32_t thief = plain.positionOf(2);
    const std::int64_t cutInRecord = thief + 500;
    const std::int64_t cutInRun = plain.insertionPoint(2) - 1;
    struct Case {
        const char* label;
        SavegameBuilder builder;
        std::vector<Finding> expected;
    };
    const Case cases[] = {
        {"values past the game's limits, one- and two-byte, above and below",
         SavegameBuilder().stat(4, StatCode::AT, 237).stat(2, StatCode::GE, 0).stat(3, StatCode::KG, 10000)
             .stat(1, StatCode::EP, 1000),
         {outside(1, StatCode::EP, 1000, 999, true), outside(2, StatCode::GE, 0, 1, false),
          outside(3, StatCode::KG, 10000, 9999, true), outside(4, StatCode::AT, 237, 20, true)}},
        {"a Strength above the most a field takes",
         SavegameBuilder().strength(3, 30),
         {outside(3, StatCode::ST, 30, 23, true)}},
        {"a companion whose name is missing shares the one before it",
         SavegameBuilder().omitName(6),
         {shared(6, 5, SavegameBuilder().positionOf(5), static_cast<std::int64_t>(SavegameBuilder().build().size()))}},
        {"the file ends between the Thief's record and its Strength byte",
         companionsFirst().size(cutInRecord),
         {pastEnd(2, thief, cutInRecord)}},
        {"the file ends inside the Thief's Strength run",
         companionsFirst().size(cutInRun),
         {shortRun(2, thief, plain.strengthOf(2), cutInRun)}},
        {"the file ends right after the Thief's Strength run", companionsFirst().size(plain.insertionPoint(2)), {}},
        {"a whole savegame", SavegameBuilder(), {}},
        {"the demo savegame", fixtures::demoSavegame(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(load(c.builder.build()), c.expected);
    }
}

// The bundled demo cut to its first 4000 bytes: the names of the Thief, the
// Mage and the companions lie past the cut, and so does the Fighter's
// Strength; the player's name is found only in the header. It loads as
// before: the Thief shows the Fighter's values, the Mage (the player's
// character) and the companions the header's bytes. Every one is named.
TEST_F(CheckTest, TheDemoCutShortNamesEveryCharacterItReadsAmiss)
{
    const char* source = std::getenv("DUSKMOOR_SOURCE");
    ASSERT_NE(source, nullptr);
    fixtures::Bytes cut = fixtures::readFile(std::string(source) + "/examples/demo.sav");
    ASSERT_EQ(cut.size(), 9492u);
    cut.resize(4000);
    const std::int32_t fighter = fixtures::demoSavegame().positionOf(1);
    const std::int32_t header = 373; // the player's name

    std::vector<Finding> expected = {pastEnd(1, fighter, 4000), shared(2, 1, fighter, 4000)};
    for (const StatCode code : {StatCode::GE, StatCode::ST, StatCode::WI, StatCode::IN, StatCode::AU, StatCode::WE})
        expected.push_back(outside(4, code, 0, 1, false));
    expected.push_back(outside(4, StatCode::AT, 237, 20, true));
    expected.push_back(outside(4, StatCode::PA, 0, 1, false));
    expected.push_back(shared(5, 4, header, 4000));
    expected.push_back(shared(6, 4, header, 4000));
    EXPECT_EQ(load(cut), expected);
    EXPECT_EQ(s.data().FPlayerSlot, 4);
}

TEST(Finding, TextNamesTheCharacterTheFieldAndTheReason)
{
    struct Case {
        Finding finding;
        const char* text;
    };
    const Case cases[] = {
        {outside(4, StatCode::AT, 237, 20, true), "Mage: AT 237, the game's limit is 20"},
        {outside(2, StatCode::GE, 0, 1, false), "Thief: DE 0, the game's lowest is 1"},
        {outside(3, StatCode::KG, 10000, 9999, true), "Monk: COMAX 10000, the game's limit is 9999"},
        {shared(2, 1, 3165, 4000), "Thief: the file holds no record of its own, so it shows the Fighter's (at offset 3165)"},
        {shared(6, 5, 8000, 9000), "Venka: the file holds no record of its own, so it shows Hadro's (at offset 8000)"},
        {pastEnd(1, 3165, 4000),
         "Fighter: its record at offset 3165 runs past the end of the file (4000 bytes): its Strength byte would lie "
         "at offset 4256"},
        {shortRun(2, 7000, 11, 8000),
         "Thief: its Strength run of 11 blocks from offset 8095 runs past the end of the file (8000 bytes)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(savegame::describeFinding(c.finding), c.text);
}

} // namespace
