// The rules every field follows: the limit setters, leaving a field, the clamp
// of InvalidEntry, and typing followed by leaving.

#include "base/errors.h"
#include "sheet/fieldtable.h"
#include "sheet/memorysheet.h"
#include "sheet/numberfield.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <ostream>
#include <string>
#include <vector>

namespace {

using sheet::MemorySheet;
using sheet::NumberField;

// GoogleTest builds a new fixture for each test, so limits and texts changed by one test do not
// reach the next.
class FieldTest : public testing::Test {
protected:
    NumberField& field(const char* name)
    {
        NumberField* f = m_sheet.find(name);
        // A mistyped name in a test ends in an exception that names the field instead of a null
        // dereference.
        if (f == nullptr)
            throw std::logic_error(std::string("no field ") + name);
        return *f;
    }
    // The user enters the field and leaves it without typing.
    void enterAndLeave(NumberField& f)
    {
        // leave returns true when the value is outside the limits, and it does not correct the
        // value itself. The clamp is a separate step that the caller has to take.
        if (f.leave())
            sheet::clampToLimits(f);
    }

    // The default format has the point as decimal separator and the comma for groups.
    MemorySheet m_sheet;
};

// ---------------------------------------------------------------- the limits

TEST_F(FieldTest, MinValueIsTakenOnlyIfNotAboveMaxValue)
{
    // ST3 starts with the limits 1 to 23. A minimum above the maximum is dropped without an error,
    // and the earlier one stays.
    NumberField& st = field("ST3");
    st.setMinValue(15);
    EXPECT_EQ(st.minValue(), 15);
    st.setMinValue(23); // equal to the maximum is allowed
    EXPECT_EQ(st.minValue(), 23);
    st.setMinValue(24);
    EXPECT_EQ(st.minValue(), 23);
    st.setMinValue(1);
    EXPECT_EQ(st.minValue(), 1);
    st.setMinValue(25); // a loaded Strength above 23 leaves the earlier minimum
    EXPECT_EQ(st.minValue(), 1);
    EXPECT_EQ(st.maxValue(), 23);
}

TEST_F(FieldTest, MaxValueIsTakenOnlyIfNotBelowMinValue)
{
    NumberField& at = field("AT1");
    at.setMaxValue(0); // below the minimum of 1
    EXPECT_EQ(at.maxValue(), 20);
    at.setMaxValue(1);
    EXPECT_EQ(at.maxValue(), 1);
    // The table's maximum of 20 is only the starting value: a setter may go beyond it as long as
    // the minimum is not above the new limit.
    at.setMaxValue(50);
    EXPECT_EQ(at.maxValue(), 50);
    EXPECT_EQ(at.minValue(), 1);
}

// Ordered comparisons with NaN are false, so a setter that only asked whether the minimum is above
// the maximum would accept it. A NaN limit would then make later range checks meaningless.
TEST_F(FieldTest, LimitSettersRefuseNaN)
{
    NumberField& st = field("ST1");
    st.setMinValue(std::numeric_limits<long double>::quiet_NaN());
    st.setMaxValue(std::numeric_limits<long double>::quiet_NaN());
    EXPECT_EQ(st.minValue(), 1);
    EXPECT_EQ(st.maxValue(), 23);
}

// Both limits must be zero to mean none; EP1 has a minimum of 0 but keeps its limits because its
// maximum is 999.
TEST_F(FieldTest, AFieldWithBothLimitsZeroHasNone)
{
    EXPECT_FALSE(field("WA1").hasLimits());
    EXPECT_FALSE(field("WG2").hasLimits());
    EXPECT_TRUE(field("WA3").hasLimits());
    EXPECT_TRUE(field("EP1").hasLimits()); // 0 to 999
    // A minimum above the maximum of 0 is refused, so WA1 stays without limits.
    field("WA1").setMinValue(5);
    EXPECT_FALSE(field("WA1").hasLimits());
}

// ---------------------------------------------------------------- value and text

TEST_F(FieldTest, ValueIsReadFromTheTextAndRenderedIntoIt)
{
    NumberField& kg = field("KG1");
    // The comma separates groups here, so this is 1234 and not a fraction.
    kg.setFieldText("1,234");
    EXPECT_EQ(kg.value(), 1234);
    kg.setValue(41.6L);
    EXPECT_EQ(kg.fieldText(), "42");
    // A negative value that rounds to zero is shown without its sign.
    kg.setValue(-0.2L);
    EXPECT_EQ(kg.fieldText(), "0");
}

// setValue checks neither the length nor the limits; 1500 stays until the field is left, and only
// then becomes 999.
TEST_F(FieldTest, ValueSetByTheProgramIsNotLimited)
{
    NumberField& ep = field("EP1");
    ep.setValue(1500);
    EXPECT_EQ(ep.fieldText(), "1500"); // longer than the 3 characters a user can type
    EXPECT_EQ(ep.value(), 1500);
    enterAndLeave(ep);
    EXPECT_EQ(ep.fieldText(), "999");
}

TEST_F(FieldTest, LoadedStrengthAboveItsMaximumIsClampedOnlyWhenLeft)
{
    NumberField& st = field("ST2");
    st.setValue(25);
    // The maximum is 23, so this minimum is refused and stays 1. Otherwise the limits would be
    // crossed, and the clamp below could not settle on 23.
    st.setMinValue(25);
    EXPECT_EQ(st.fieldText(), "25");
    EXPECT_EQ(st.minValue(), 1);
    EXPECT_TRUE(st.leave());
    sheet::clampToLimits(st);
    EXPECT_EQ(st.fieldText(), "23");
    EXPECT_FALSE(st.leave()); // leaving again succeeds
}

// Two rules protect these fields: without limits, leave finds nothing to correct, and being
// read-only, they refuse typed text before it replaces the 200.
TEST_F(FieldTest, MentalPowerOfFighterAndThiefIsNeverCorrected)
{
    for (const char* name : {"WA1", "WG1", "WA2", "WG2"}) {
        SCOPED_TRACE(name);
        NumberField& f = field(name);
        f.setValue(200);
        EXPECT_FALSE(f.leave());
        EXPECT_EQ(f.fieldText(), "200");
        EXPECT_FALSE(sheet::typeAndLeave(f, "5"));
        EXPECT_EQ(f.fieldText(), "200");
    }
}

// leave rewrites the text from the value even when nothing is out of range. Empty text counts as
// 0, which KA1 allows because its minimum is 0.
TEST_F(FieldTest, LeavingWithinTheLimitsOnlyRendersAgain)
{
    NumberField& ka = field("KA1");
    ka.setFieldText("007");
    EXPECT_FALSE(ka.leave());
    EXPECT_EQ(ka.fieldText(), "7");
    ka.setFieldText("");
    EXPECT_FALSE(ka.leave());
    EXPECT_EQ(ka.fieldText(), "0");
    ka.setFieldText("-0");
    EXPECT_FALSE(ka.leave());
    EXPECT_EQ(ka.fieldText(), "0");
}

// Rounding comes before the comparison: 0.6 is below the minimum of 1 but is rendered as 1 and
// passes, while 0.4 becomes 0 and fails.
TEST_F(FieldTest, LeaveComparesTheRenderedValue)
{
    NumberField& ta = field("TA1"); // 1 to 21
    ta.setFieldText("0.6");
    EXPECT_FALSE(ta.leave()); // rounds to 1, within the limits
    EXPECT_EQ(ta.fieldText(), "1");
    ta.setFieldText("21.4");
    EXPECT_FALSE(ta.leave());
    EXPECT_EQ(ta.fieldText(), "21");
    ta.setFieldText("0.4");
    EXPECT_TRUE(ta.leave());
    // The text is rendered even when leave reports a value outside the limits, but it is not yet
    // raised to 1.
    EXPECT_EQ(ta.fieldText(), "0");
}

TEST_F(FieldTest, BeforeAnyLoadEveryFieldOutsideItsLimitsGoesToItsMinimum)
{
    for (const sheet::FieldDef& def : sheet::fieldTable()) {
        SCOPED_TRACE(std::string(def.name));
        NumberField& f = field(std::string(def.name).c_str());
        const std::string before = f.fieldText();
        enterAndLeave(f);
        // Fields with a minimum of 1 start at 0 and are raised to 1, except TA, whose initial 3 is
        // already within 1 to 21. The remaining fields have a minimum of 0, so their "0" stays.
        if (def.minValue == 1) {
            EXPECT_EQ(f.fieldText(), def.code == sheet::StatCode::TA ? "3" : "1");
        } else {
            EXPECT_EQ(f.fieldText(), before);
        }
    }
}

TEST_F(FieldTest, TextThatIsNotANumberStaysAsTyped)
{
    NumberField& st = field("ST1");
    // An exponent mark without digits after it, or a point alone, is no number. The conversion has
    // to throw before leave or the clamp writes anything, or the user's text would be lost.
    for (const char* text : {"E", "5E", ".", "-E"}) {
        SCOPED_TRACE(text);
        st.setFieldText(text);
        EXPECT_THROW((void)st.value(), base::ConversionError);
        EXPECT_THROW((void)st.leave(), base::ConversionError);
        EXPECT_EQ(st.fieldText(), text);
        EXPECT_THROW(sheet::clampToLimits(st), base::ConversionError);
        EXPECT_EQ(st.fieldText(), text);
    }
}

TEST_F(FieldTest, ClampLeavesAValueWithinTheLimitsAlone)
{
    NumberField& es = field("ES1");
    // The leading zero shows that the clamp writes only when it corrects: leave would turn "020"
    // into "20". The value equals the maximum, which still counts as within the limits.
    es.setFieldText("020");
    sheet::clampToLimits(es);
    EXPECT_EQ(es.fieldText(), "020");
}

// The limits in force count, not those of the table: with 10 to 12 set, 5 rises to 10 and 30 drops
// to 12.
TEST_F(FieldTest, ClampRaisesToTheMinimumOrLowersToTheMaximum)
{
    NumberField& st = field("ST4");
    st.setMinValue(10);
    st.setMaxValue(12);
    st.setValue(5);
    sheet::clampToLimits(st);
    EXPECT_EQ(st.fieldText(), "10");
    st.setValue(30);
    sheet::clampToLimits(st);
    EXPECT_EQ(st.fieldText(), "12");
}

// ---------------------------------------------------------------- typing and leaving

struct TypeCase {
    const char* field;
    // Left empty, the field keeps the minimum from the table.
    std::optional<int> minimum; // set as a Load sets the Strength minimum
    std::string typed;
    std::string expected;
    sheet::NumberFormat format = {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TypeCase.
void PrintTo(const TypeCase& c, std::ostream* os)
{
    *os << c.field << " <- \"" << c.typed << '"';
    if (c.minimum)
        *os << " (min " << *c.minimum << ')';
}

// This does not build on FieldTest because each case needs a sheet made with its own number
// format.
class TypeAndLeave : public testing::TestWithParam<TypeCase> {};

TEST_P(TypeAndLeave, RendersAndClamps)
{
    const TypeCase& c = GetParam();
    MemorySheet s(c.format);
    NumberField& f = *s.find(c.field);
    if (c.minimum)
        f.setMinValue(*c.minimum);
    f.setValue(17); // something to be replaced
    // True means that the text was accepted, not that it was kept: "30" in ST2 is accepted and
    // then clamped to 23.
    ASSERT_TRUE(sheet::typeAndLeave(f, c.typed));
    EXPECT_EQ(f.fieldText(), c.expected);
    EXPECT_FALSE(f.leave()) << "leaving again must succeed";
}

const sheet::NumberFormat kGerman{',', '.'};

// The length limit counts characters, not the size of the number: "1E3" fits the three characters
// of EP1, is worth 1000 and is clamped to 999. Empty text and a lone "-" count as 0, so TA1 goes
// to its minimum of 1 while GM1 stays at 0. A half is rounded up, as 12.5 to 13.
INSTANTIATE_TEST_SUITE_P(EdgeCases, TypeAndLeave,
                         testing::ValuesIn(std::vector<TypeCase>{
                             {"EP1", {}, "-5", "0"},
                             {"ST2", {}, "30", "23"},
                             {"ST3", 15, "12", "15"},
                             {"ST3", 15, "20", "20"},
                             {"ST3", 15, "15", "15"},
                             {"TA1", {}, "", "1"},
                             {"GM1", {}, "", "0"},
                             {"TA1", {}, "22", "21"},
                             {"TA6", {}, "0", "1"},
                             {"EP1", {}, "007", "7"},
                             {"KA5", {}, "0099", "99"},
                             {"ES1", {}, "21", "20"},
                             {"TR4", {}, "-", "0"},
                             {"AT1", {}, "0", "1"},
                             {"PA2", {}, "99", "20"},
                             {"GE1", {}, "-9", "1"},
                             {"KA1", {}, "-1", "0"},
                             {"KG6", {}, "9999", "9999"},
                             {"WA3", {}, "9999", "9999"},
                             {"KA1", {}, "12.5", "13"},
                             {"KA1", {}, "0.4", "0"},
                             {"KA1", {}, "1E3", "1000"},
                             {"KA1", {}, "1e4", "9999"},
                             {"EP1", {}, "1E3", "999"},
                             {"KA1", {}, "12,6", "13", kGerman},
                         }));

TEST_F(FieldTest, TypingThatCouldNotHappenChangesNothing)
{
    const struct {
        const char* field;
        const char* typed;
    } cases[] = {
        {"EP1", "1000"}, // longer than MaxLength
        {"ST1", "123"},
        {"KA1", "1.2."}, // a second decimal separator
        {"KA1", "x"},
        {"KA1", "1,5"},  // not the decimal separator here
        {"WA1", "5"},    // read-only
        {"WA2", "55"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.typed);
        NumberField& f = field(c.field);
        // The program can set read-only fields too, so the 7 is a known text for all cases.
        // Setting it anew matters because several cases share a field.
        f.setValue(7);
        EXPECT_FALSE(sheet::typeAndLeave(f, c.typed));
        EXPECT_EQ(f.fieldText(), "7");
    }
}

// A value given whole (the command line) has no length limit: more digits
// than the field shows make a value outside its limits, clamped like any
// other; what could not be typed at all is still refused.
TEST_F(FieldTest, AValueGivenWholeIsBroughtWithinTheLimitsWhateverItsLength)
{
    // Cases with a result are clamped after the whole text is read: "1000" in GM2 becomes 999, and
    // "-0000000000" in TA1 is zero and rises to 1. "10000x" shows that excess length does not
    // excuse a character that cannot be typed.
    const struct {
        const char* field;
        const char* given;
        const char* expected; // nullptr: refused, the field unchanged
    } cases[] = {
        {"GM2", "1000", "999"},
        {"EP1", "0100", "100"}, // typed, the fourth character would be dropped: 10
        {"ST1", "123", "23"},
        {"KA1", "123456789012345678901234567890", "9999"},
        {"TA1", "-0000000000", "1"},
        {"KA1", "0000012.5", "13"},
        {"EP1", "5", "5"},
        {"KA1", "1.2.", nullptr},
        {"KA1", "10000x", nullptr},
        {"WA1", "12345", nullptr}, // read-only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.given);
        NumberField& f = field(c.field);
        f.setValue(7);
        // The qualification is needed: the fixture's own enterAndLeave, which takes no text, would
        // hide this function.
        EXPECT_EQ(sheet::enterAndLeave(f, c.given), c.expected != nullptr);
        EXPECT_EQ(f.fieldText(), c.expected != nullptr ? c.expected : "7");
    }
    NumberField& st = field("ST3");
    st.setMinValue(15);
    // Leading zeros do not change the value: this is 12, below the raised minimum, and so becomes
    // 15.
    ASSERT_TRUE(sheet::enterAndLeave(st, "0000012"));
    EXPECT_EQ(st.fieldText(), "15");
}

TEST_F(FieldTest, ReadOnlyFieldCannotBeEmptied)
{
    // A read-only field accepts no typing, so the user cannot empty it either:
    // the loaded 200 must stay.
    NumberField& wa = field("WA1");
    wa.setValue(200);
    // Empty text is accepted in a writable field and rendered as "0", so the read-only check must
    // come before the field is emptied.
    EXPECT_FALSE(sheet::typeAndLeave(wa, ""));
    EXPECT_EQ(wa.fieldText(), "200");
}

TEST_F(FieldTest, TypedTextThatIsNotANumberThrowsAndStays)
{
    for (const char* typed : {"E", "5E", "."}) {
        SCOPED_TRACE(typed);
        NumberField& st = field("ST1");
        st.setValue(7);
        // Unlike a refusal, which returns false and keeps the old 7, this has already put the
        // typed text into the field when the conversion fails.
        EXPECT_THROW(sheet::typeAndLeave(st, typed), base::ConversionError);
        EXPECT_EQ(st.fieldText(), typed);
    }
    // e is typed as E, and the field shows what the user saw.
    NumberField& ka = field("KA1");
    // The exponent mark is changed to a capital as it is typed, before leaving throws, so the text
    // that stays is "1E".
    EXPECT_THROW(sheet::typeAndLeave(ka, "1e"), base::ConversionError);
    EXPECT_EQ(ka.fieldText(), "1E");
}

} // namespace
