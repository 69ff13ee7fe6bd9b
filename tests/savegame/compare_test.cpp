// The comparison the Backups page, the list of edits not saved and
// `duskmoor-save diff` share: which fields differ, named as the window names
// them, and what edits grow the file by.

#include "tests/fixtures/savegamebuilder.h"

#include "base/errors.h"
#include "savegame/compare.h"
#include "sheet/memorysheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fixtures::SavegameBuilder;
using sheet::StatCode;

// Keeps the order of the differences, so one comparison against a list checks names, values and
// order together.
std::vector<std::string> described(const std::vector<savegame::FieldDifference>& differences)
{
    std::vector<std::string> lines;
    for (const auto& d : differences)
        lines.push_back(savegame::describeDifference(d));
    return lines;
}

// Both files come from builders that differ in four fields and the title. The title shows up only
// in `from` and `to`, not among the fields, so the expected list has four entries.
TEST(CompareSavegames, ListsTheFieldsThatDifferInTheWindowsNames)
{
    fixtures::TempDir dir;
    SavegameBuilder base = SavegameBuilder().title("Im Moor").playerName("Arin");
    // The four fields cover a main character's gold, a Strength with its run of blocks, a Mage's
    // two-byte value and a companion. The Mage's 300 does not fit in one byte, so a comparison
    // that read only the low byte would show 44.
    base.stat(2, StatCode::GM, 120).strength(3, 10).stat(4, StatCode::WA, 200).stat(5, StatCode::KG, 52);
    // Copied once the base values are set, so the two savegames differ only by the calls made on
    // `later`.
    SavegameBuilder later = base;
    later.title("Am Pass").stat(2, StatCode::GM, 500).strength(3, 12).stat(4, StatCode::WA, 300);
    later.stat(5, StatCode::KG, 61);
    const std::string a = dir.file("SAVE1.sav");
    const std::string b = dir.file("SAVE1.sav.20261217T140500Z-1.bak");
    base.write(a);
    later.write(b);

    const savegame::Comparison c = savegame::compareSavegames(a, b);
    EXPECT_EQ(c.from.path, a);
    EXPECT_EQ(c.to.path, b);
    EXPECT_EQ(c.from.title, "Im Moor");
    EXPECT_EQ(c.to.title, "Am Pass");
    EXPECT_EQ(c.to.playerName, "Arin");
    EXPECT_EQ(c.from.size, base.build().size());
    EXPECT_EQ(c.to.size, later.build().size());
    // In the order of the sheet: the Thief, the Monk, the Mage, then Hadro.
    EXPECT_EQ(described(c.fields), (std::vector<std::string>{"Thief GC 120 \u2192 500", "Monk ST 10 \u2192 12",
                                                              "Mage MP 200 \u2192 300", "Hadro COMAX 52 \u2192 61"}));
    // Stops the test here if the value is missing, since the next line dereferences it.
    ASSERT_TRUE(c.fields[0].toValue.has_value());
    EXPECT_EQ(*c.fields[0].toValue, 500);

    // Compared with itself, nothing differs.
    EXPECT_TRUE(savegame::compareSavegames(a, a).fields.empty());
}

TEST(CompareSavegames, ALoadThatFailsThrowsNamingTheFile)
{
    fixtures::TempDir dir;
    const std::string a = dir.file("SAVE1.sav");
    SavegameBuilder().write(a);
    const std::string missing = dir.file("gone.bak");
    // Caught by hand because the message is checked too: it has to name the missing file, not the
    // one that loaded.
    try {
        savegame::compareSavegames(a, missing);
        FAIL() << "a missing file compared";
    } catch (const base::FileAccessError& e) {
        EXPECT_NE(std::string(e.what()).find("gone.bak"), std::string::npos) << e.what();
    }
}

TEST(DifferingFields, DaysAreNotKeptAndTextsThatAreNoNumbersCompareAsText)
{
    // A field left unset reads as 0, which is why the expected texts start from 0.
    sheet::MemorySheet loaded;
    sheet::MemorySheet now;
    now.field(StatCode::TA, 2).setFieldText("9");   // not in the savegame
    loaded.field(StatCode::EP, 1).setFieldText("7");
    now.field(StatCode::EP, 1).setFieldText("007"); // the same number, typed otherwise
    now.field(StatCode::GM, 3).setFieldText("5-");  // no number, as typed so far
    now.field(StatCode::KA, 6).setFieldText("40");
    const auto d = savegame::differingFields(loaded, now);
    // Four fields were set on `now` but two remain: TA is left out, and 7 equals 007 as a number.
    EXPECT_EQ(described(d), (std::vector<std::string>{"Monk GC 0 \u2192 5-", "Venka CO 0 \u2192 40"}));
    EXPECT_FALSE(d[0].toValue.has_value());
    EXPECT_EQ(savegame::describeDifferences(d, "none"), "Monk GC 0 \u2192 5-, Venka CO 0 \u2192 40");
    // The second argument is the text given back for an empty list; with differences, as above, it
    // does not appear.
    EXPECT_EQ(savegame::describeDifferences({}, "the same as the savegame"), "the same as the savegame");
}

TEST(GrowthOf, TwentySevenBytesForEveryPointOfStrengthAMainCharacterGained)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, const char*>> strengths; // slot, Strength now (loaded: 10 each)
        // Points are summed per character: 12 and 13 from 10 are 2 + 3 = 5 points, so 5 * 27 = 135
        // bytes. A loss is not set off against a gain: 9 and 11 still give 27, not 0.
        std::int64_t bytes;
    };
    const Case cases[] = {
        {"nothing changed", {}, 0},
        {"one point", {{1, "11"}}, 27},
        {"two characters", {{1, "12"}, {4, "13"}}, 135},
        {"a point lost grows nothing", {{2, "9"}, {3, "11"}}, 27},
        {"a Strength that is no number yet", {{2, "1-"}}, 0},
    };
    for (const Case& c : cases) {
        sheet::MemorySheet loaded;
        sheet::MemorySheet now;
        // Both sheets start at 10, as an unset Strength on `loaded` would count as a gain from 0.
        for (int slot = 1; slot <= sheet::kMainSlots; ++slot) {
            loaded.field(StatCode::ST, slot).setFieldText("10");
            now.field(StatCode::ST, slot).setFieldText("10");
        }
        // Runs after the loop above, which would otherwise put these back to 10.
        for (const auto& [slot, text] : c.strengths)
            now.field(StatCode::ST, slot).setFieldText(text);
        now.field(StatCode::GM, 1).setFieldText("999"); // other fields grow nothing
        EXPECT_EQ(savegame::growthOf(savegame::differingFields(loaded, now)), c.bytes) << c.what;
    }
}

} // namespace
