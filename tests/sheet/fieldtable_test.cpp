// The table of the 74 fields: names, slots, limits and initial values.

#include "sheet/fieldtable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace {

using sheet::StatCode;

// Walking the table by index makes both lookups, by name and by code with slot, answer with the
// row they came from. A row with code ST and slot 3 must be named "ST3".
TEST(FieldTable, NamesAreStatCodeAndSlotAndLeadBackToTheirRow)
{
    const auto& table = sheet::fieldTable();
    std::set<std::string_view> names;
    std::map<int, int> perSlot;
    for (int i = 0; i < sheet::kFieldCount; ++i) {
        const sheet::FieldDef& def = table[static_cast<std::size_t>(i)];
        SCOPED_TRACE(std::string(def.name));
        EXPECT_EQ(std::string(def.name), std::string(sheet::statCodeName(def.code)) + std::to_string(def.slot));
        // The set holds views rather than copies of the names, and insert reports false in second
        // when a name is already there.
        EXPECT_TRUE(names.insert(def.name).second) << "duplicate";
        EXPECT_EQ(sheet::fieldIndex(def.name), i);
        EXPECT_EQ(sheet::fieldIndex(def.code, def.slot), i);
        EXPECT_EQ(sheet::statCodeFromName(sheet::statCodeName(def.code)), def.code);
        // Equal limits are allowed because the locked mental power rows have 0 for both.
        EXPECT_LE(def.minValue, def.maxValue);
        ++perSlot[def.slot];
    }
    // Comparing the whole map also catches a row with a slot outside 1 to 6, which would add a
    // key. The counts come to 4 * 17 + 2 * 3 = 74.
    EXPECT_EQ(perSlot, (std::map<int, int>{{1, 17}, {2, 17}, {3, 17}, {4, 17}, {5, 3}, {6, 3}}));
}

TEST(FieldTable, LimitsLengthsAndInitialValuesByStat)
{
    // The rows below fill this in order: {2, 1, 21, 3, false} for TA means two characters, limits
    // 1 to 21, initial value 3, not read-only.
    struct Expected {
        int maxLength;
        long double minValue, maxValue, initialValue;
        bool readOnly;
    };
    // An initial value may lie below the minimum: ST starts at 0 although its limits are 1 to 23.
    // WA and WG are not in this map because their limits depend on the slot.
    const std::map<std::string, Expected> byCode{
        {"EP", {3, 0, 999, 0, false}},   {"GM", {3, 0, 999, 0, false}},   {"ES", {2, 0, 20, 0, false}},
        {"TR", {2, 0, 20, 0, false}},    {"TA", {2, 1, 21, 3, false}},    {"GE", {2, 1, 23, 0, false}},
        {"ST", {2, 1, 23, 0, false}},    {"WI", {2, 1, 23, 0, false}},    {"KA", {4, 0, 9999, 0, false}},
        {"KG", {4, 0, 9999, 0, false}},  {"IN", {2, 1, 23, 0, false}},    {"AU", {2, 1, 23, 0, false}},
        {"WE", {2, 1, 23, 0, false}},    {"AT", {2, 1, 20, 0, false}},    {"PA", {2, 1, 20, 0, false}},
    };
    // Mental power: read-only without limits for the Fighter and the Thief,
    // like constitution for the Monk and the Mage.
    const Expected mentalLocked{1, 0, 0, 0, true};
    const Expected mentalOpen{4, 0, 9999, 0, false};

    for (const sheet::FieldDef& def : sheet::fieldTable()) {
        SCOPED_TRACE(std::string(def.name));
        const std::string code(sheet::statCodeName(def.code));
        const bool mental = def.code == StatCode::WA || def.code == StatCode::WG;
        // The mental codes have to be sorted out first, since byCode.at throws for a code it does
        // not hold. WA2 is compared with mentalLocked, WA3 with mentalOpen and ST3 with the ST
        // entry.
        const Expected& e = mental ? (def.slot <= 2 ? mentalLocked : mentalOpen) : byCode.at(code);
        EXPECT_EQ(def.maxLength, e.maxLength);
        EXPECT_EQ(def.minValue, e.minValue);
        EXPECT_EQ(def.maxValue, e.maxValue);
        EXPECT_EQ(def.initialValue, e.initialValue);
        EXPECT_EQ(def.readOnly, e.readOnly);
    }
}

TEST(FieldTable, CompanionsHaveOnlyConstitutionAndDays)
{
    for (int slot : {5, 6}) {
        // The loop takes PA as the last code, so a code added behind it would not be tried here.
        for (int c = 0; c <= static_cast<int>(StatCode::PA); ++c) {
            const auto code = static_cast<StatCode>(c);
            SCOPED_TRACE(std::string(sheet::statCodeName(code)) + std::to_string(slot));
            // These three codes are the three rows that the count per slot expects for slots 5 and
            // 6.
            const bool has = code == StatCode::KA || code == StatCode::KG || code == StatCode::TA;
            EXPECT_EQ(sheet::fieldIndex(code, slot).has_value(), has);
        }
    }
}

TEST(FieldTable, UnknownNamesAndCodes)
{
    EXPECT_FALSE(sheet::statCodeFromName("XX"));
    EXPECT_FALSE(sheet::statCodeFromName("ep"));
    EXPECT_FALSE(sheet::statCodeFromName(""));
    // "EP5" joins a known code and a known slot that have no row together. The others show that
    // case counts, that the slot is required, that a trailing space is not trimmed, and that
    // "KA10" is not read as KA1.
    for (const char* name : {"EP5", "ST0", "ST7", "ep1", "EP", "", "EP1 ", "KA10"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(sheet::fieldIndex(name));
    }
    // KA exists in all six slots, so only the slot can be the reason for the refusal.
    EXPECT_FALSE(sheet::fieldIndex(StatCode::KA, 0));
    EXPECT_FALSE(sheet::fieldIndex(StatCode::KA, 7));
}

// The window's labels beside the stat codes, as the player reads them; the
// command line's names are the labels, with MAX for the right of a "/".
TEST(StatTable, WindowLabelsAndCommandLineNamesByCode)
{
    struct Expected {
        const char* code;
        const char* caption;
        const char* name;
        const char* meaning;
    };
    // Codes and command line names overlap without matching: WI is the code of physical
    // resistance, while the name WI belongs to the code WE. Mixing them up would address the wrong
    // statistic.
    const Expected expected[] = {
        {"EP", "EP:", "EP", "Experience points"},   {"GM", "GC:", "GC", "Gold coins"},
        {"ES", "FO:", "FO", "Food"},                {"TR", "DR:", "DR", "Drinks"},
        {"TA", "Days: ", "DAYS", "Days to rest"},   {"GE", "DE:", "DE", "Dexterity"},
        {"ST", "ST:", "ST", "Strength"},            {"WI", "PR:", "PR", "Physical resistance"},
        {"KA", "CO:", "CO", "Constitution"},        {"KG", "CO:", "COMAX", "Maximum constitution"},
        {"IN", "IN:", "IN", "Intelligence"},        {"AU", "CH:", "CH", "Charisma"},
        {"WE", "WI:", "WI", "Wisdom"},              {"WA", "MP:", "MP", "Mental power"},
        {"WG", "MP:", "MPMAX", "Maximum mental power"}, {"AT", "AT:", "AT", "Attack"},
        {"PA", "PA:", "PA", "Parry"},
    };
    // With equal sizes, a statistic added to the table without a row here fails the test.
    ASSERT_EQ(std::size(expected), sheet::statTable().size());
    std::set<std::string_view> names;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.code);
        const auto code = sheet::statCodeFromName(e.code);
        ASSERT_TRUE(code);
        const sheet::StatDef& stat = sheet::statDef(*code);
        EXPECT_EQ(stat.code, *code);
        EXPECT_EQ(stat.caption, e.caption);
        EXPECT_EQ(stat.name, e.name);
        EXPECT_EQ(stat.meaning, e.meaning);
        // Captions may repeat, as "CO:" does for KA and KG, but a name has to pick out one
        // statistic.
        EXPECT_TRUE(names.insert(stat.name).second) << "two statistics named " << stat.name;
    }
}

} // namespace
