/*
 * Checks Rest(), which sets a character's KA to KG, for the Monk also WA to WG, and writes the
 * days from the TA field into six bytes of the record. SetUp() loads the demo savegame, so a test
 * starts from known values. The changes stay in the sheet and the record until WriteSavegame()
 * takes them to the file.
 */
#include "tests/fixtures/demo.h"
#include "tests/savegame/session.h"

#include "base/errors.h"

#include <array>

using fixtures::SavegameBuilder;
using fixtures::TestSession;

namespace {

class RestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("SAVE2.sav");
        builder.write(path);
        s.ReadSavegame(path);
    }
    // Three numbers of two bytes each, at the record offsets 55, 57 and 59.
    std::array<std::uint8_t, 6> restBytes(int slot) const
    {
        std::array<std::uint8_t, 6> b{};
        for (std::size_t i = 0; i < 6; ++i)
            b[i] = s.data().FRecords[slot][55 + i];
        return b;
    }

    fixtures::TempDir dir;
    std::string path;
    SavegameBuilder builder = fixtures::demoSavegame();
    TestSession s;
};

TEST_F(RestTest, MonkTakesBothMaximaAndWritesTheRestFields)
{
    s.field("KA3").setValue(40);
    s.field("KG3").setValue(95);
    s.field("WA3").setValue(10);
    s.field("WG3").setValue(60);
    const auto others = s.data().FRecords;
    s.Rest(3);
    EXPECT_EQ(s.text("KA3"), "95");
    EXPECT_EQ(s.text("WA3"), "60");
    // For 3 days: 3 * 100 = 300 = 0x012C, stored twice as 2C 01, then 3 * 50 = 150 = 0x0096.
    EXPECT_EQ(restBytes(3), (std::array<std::uint8_t, 6>{0x2C, 0x01, 0x2C, 0x01, 0x96, 0x00}));
    for (int k : {1, 2, 4, 5, 6})
        EXPECT_EQ(s.data().FRecords[k], others[k]) << "slot " << k;
    // Nothing reaches the image or the file before a save.
    EXPECT_EQ(s.image(), builder.build());
}

TEST_F(RestTest, DaysGiveTheirProductsLittleEndian)
{
    // For 21 days the products are 2100 = 0x0834, twice, and 1050 = 0x041A.
    const std::pair<const char*, std::array<std::uint8_t, 6>> cases[] = {
        {"21", {0x34, 0x08, 0x34, 0x08, 0x1A, 0x04}},
        {"1", {0x64, 0x00, 0x64, 0x00, 0x32, 0x00}},
        {"3", {0x2C, 0x01, 0x2C, 0x01, 0x96, 0x00}},
    };
    for (const auto& [days, bytes] : cases) {
        SCOPED_TRACE(days);
        s.type("TA6", days);
        s.Rest(6);
        s.Rest(6); // twice is the same as once
        EXPECT_EQ(restBytes(6), bytes);
    }
}

TEST_F(RestTest, FighterAndCompanionChangeOnlyTheirOwnFields)
{
    s.field("KA1").setValue(10);
    s.field("WA1").setValue(7);
    s.field("KA5").setValue(1);
    const std::string ka2 = s.text("KA2");
    s.Rest(1);
    s.Rest(5);
    EXPECT_EQ(s.text("KA1"), s.text("KG1"));
    // Only KA is filled up for the Fighter; WA keeps its 7.
    EXPECT_EQ(s.text("WA1"), "7");
    EXPECT_EQ(s.text("KA5"), s.text("KG5"));
    EXPECT_EQ(s.text("KA2"), ka2);
}

TEST_F(RestTest, ReachesTheFileWithTheNextSave)
{
    s.type("TA4", "21");
    s.field("KA4").setValue(1);
    s.Rest(4);
    s.WriteSavegame();
    const auto file = fixtures::readFile(path);
    const auto p = static_cast<std::size_t>(builder.positionOf(4));
    const std::array<std::uint8_t, 6> want{0x34, 0x08, 0x34, 0x08, 0x1A, 0x04};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(file[p + 55 + i], want[i]) << i;
    EXPECT_EQ(file[p + 45], 58); // KA4 took KG4's 58
}

TEST_F(RestTest, UnreadableDaysStopAfterTheSheetChanged)
{
    s.field("KA2").setValue(1);
    // A lone E is no number, so reading the days fails. By then KA is already raised, but the
    // record is still untouched.
    s.field("TA2").setFieldText("E");
    const auto record = s.data().FRecords[2];
    EXPECT_THROW(s.Rest(2), base::ConversionError);
    EXPECT_EQ(s.text("KA2"), s.text("KG2"));
    EXPECT_EQ(s.data().FRecords[2], record);
}

TEST_F(RestTest, BeforeAnyLoadItChangesOnlyMemory)
{
    TestSession fresh;
    fresh.field("KG5").setValue(30);
    fresh.Rest(5);
    EXPECT_EQ(fresh.text("KA5"), "30");
    // The low byte of 300, the product for 3 days.
    EXPECT_EQ(fresh.data().FRecords[5][55], 0x2C);
    EXPECT_THROW(fresh.WriteSavegame(), savegame::SaveRefusedError);
    // The slots end at 6.
    EXPECT_THROW(fresh.Rest(7), base::RangeError);
}

} // namespace
