// The in-memory sheet built from the table of the fields.

#include "base/errors.h"
#include "sheet/fieldtable.h"
#include "sheet/memorysheet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sheet::StatCode;

TEST(MemorySheet, StartsWithTheWindowsInitialTexts)
{
    sheet::MemorySheet s;
    for (const sheet::FieldDef& def : sheet::fieldTable()) {
        SCOPED_TRACE(std::string(def.name));
        sheet::NumberField& f = s.field(def.code, def.slot);
        // The initial text is not clamped: ST shows "0" although its minimum is 1. Only TA starts
        // at another value.
        EXPECT_EQ(f.fieldText(), def.code == StatCode::TA ? "3" : "0");
        EXPECT_EQ(f.minValue(), def.minValue);
        EXPECT_EQ(f.maxValue(), def.maxValue);
    }
}

TEST(MemorySheet, FieldsByNameAndBySlotAreTheSameObject)
{
    sheet::MemorySheet s;
    for (const sheet::FieldDef& def : sheet::fieldTable()) {
        SCOPED_TRACE(std::string(def.name));
        sheet::NumberField& byCode = s.field(def.code, def.slot);
        // Comparing addresses shows that both lookups reach one object, so a value set through one
        // is seen through the other.
        EXPECT_EQ(s.find(def.name), &byCode);
        // The field refers to the row in the table itself; a copy of the row with equal contents
        // would fail here.
        EXPECT_EQ(&byCode.def(), &def);
    }
    // Each field holds its own text.
    s.field(StatCode::ST, 3).setValue(15);
    EXPECT_EQ(s.find("ST3")->fieldText(), "15");
    EXPECT_EQ(s.find("ST4")->fieldText(), "0");
    EXPECT_EQ(s.find("ST3")->value(), 15);
}

// The two kinds of lookup fail differently: find returns null, which the caller must check, while
// field throws RangeError.
TEST(MemorySheet, LookupsOfFieldsThatDoNotExist)
{
    sheet::MemorySheet s;
    EXPECT_EQ(s.find("EP5"), nullptr);
    EXPECT_EQ(s.find("XX1"), nullptr);
    EXPECT_EQ(s.find("st1"), nullptr);
    EXPECT_THROW(s.field(StatCode::EP, 5), base::RangeError);
    EXPECT_THROW(s.field(StatCode::WA, 6), base::RangeError);
    EXPECT_THROW(s.field(StatCode::TA, 7), base::RangeError);
    EXPECT_THROW(s.field(StatCode::KA, 0), base::RangeError);
    EXPECT_THROW(s.field(-1), base::RangeError);
    // Valid indexes run from 0 to kFieldCount - 1, so the count itself is already outside.
    EXPECT_THROW(s.field(sheet::kFieldCount), base::RangeError);
    EXPECT_NO_THROW(s.field(sheet::kFieldCount - 1));
}

TEST(MemorySheet, ReadsWithItsNumberFormat)
{
    // The first character is the decimal separator and the second the one for groups. "1.234,5"
    // therefore reads as 1234.5, and "1,5" as 1.5.
    sheet::MemorySheet german(sheet::NumberFormat{',', '.'});
    sheet::NumberField& ka = *german.find("KA1");
    ka.setFieldText("1.234,5");
    EXPECT_EQ(ka.value(), 1234.5L);
    ka.setFieldText("1,5");
    EXPECT_EQ(ka.value(), 1.5L);
}

} // namespace
