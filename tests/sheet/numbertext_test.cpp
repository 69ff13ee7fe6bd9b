// Text <-> number of a field, the truncation every reader applies, and the
// typing filter.

#include "base/errors.h"
#include "sheet/numbertext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using sheet::NumberFormat;

// The decimal separator comes first and the thousands separator second, so with this format
// "1.234,5" reads as 1234.5 while "1.5" reads as 15.
const NumberFormat kGerman{',', '.'};

// ---------------------------------------------------------------- text to value

struct ParseCase {
    std::string text;
    // ParseNotANumber rows fill this with 0 and its test never reads it, since a refused text has
    // no value.
    long double expected;
    // The empty default lets a row leave the format out. The rows without one expect '.' to mark
    // decimals and ',' to be dropped.
    NumberFormat format = {};
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as ParseCase. It prints the separator because one text can stand for two values: ",5"
// is 5 by default and 0.5 in the German format.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" (decimal '" << c.format.decimalSeparator << "')";
}

class ParseNumberText : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumberText, ReadsTheNumber)
{
    const ParseCase& c = GetParam();
    // The comparison is exact, with no tolerance, so "1E-2" must give the very long double that
    // the literal 0.01L gives. Zero compares equal whatever its sign, so the result for "-" may be
    // 0 or -0.
    EXPECT_EQ(sheet::parseNumberText(c.text, c.format), c.expected);
}

// Dropping separators reaches into the exponent too: "1E1,0" becomes 1E10. A decimal separator
// needs a digit on at least one side, so "5." and ".5" are read here while a lone "." is refused
// in the list below. In the German format "." is only a thousands separator and therefore gives 0.
INSTANTIATE_TEST_SUITE_P(Numbers, ParseNumberText,
                         testing::ValuesIn(std::vector<ParseCase>{
                             // Nothing, or nothing but a sign or separators, is zero.
                             {"", 0},
                             {"-", 0},
                             {",", 0},
                             {",,,", 0},
                             {"-,", 0},
                             {"0", 0},
                             {"7", 7},
                             {"007", 7},
                             {"-5", -5},
                             {"65535", 65535},
                             // Thousands separators are dropped wherever they stand.
                             {"1,234", 1234},
                             {"1,,2,3", 123},
                             {",5", 5},
                             {"-1,000", -1000},
                             {"2.5", 2.5L},
                             {"-2.5", -2.5L},
                             {".5", 0.5L},
                             {"5.", 5},
                             {"-.5", -0.5L},
                             {"1E3", 1000},
                             {"1e3", 1000},
                             {"1E-2", 0.01L},
                             {"1E+2", 100},
                             {"-2.5E1", -25},
                             {"1E1,0", 1.0e10L},
                             // A German user: ',' is the decimal separator, '.' groups thousands.
                             {"1,5", 1.5L, kGerman},
                             {",5", 0.5L, kGerman},
                             {"1.234,5", 1234.5L, kGerman},
                             {"1.5", 15, kGerman},
                             {".", 0, kGerman},
                             {"-", 0, kGerman},
                             {"-2,5E2", -250, kGerman},
                             {"1 234.5", 1234.5L, NumberFormat{'.', ' '}},
                         }));

// A fixture of its own, because an instantiation runs its rows through all TEST_P bodies of its
// suite. Sharing ParseNumberText would send the refused texts through the equality test as well.
class ParseNotANumber : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseNotANumber, ThrowsConversionErrorNamingTheText)
{
    const ParseCase& c = GetParam();
    // EXPECT_THROW would check only the type; catching by hand gives access to the message. An
    // exception of another type leaves this handler and fails the test.
    try {
        (void)sheet::parseNumberText(c.text, c.format);
        ADD_FAILURE() << "no error for \"" << c.text << '"';
    } catch (const base::ConversionError& e) {
        // The message must quote the text unaltered, so for "5 " it has to contain '5 ' with the
        // blank still inside the quotes.
        EXPECT_NE(std::string(e.what()).find("'" + c.text + "'"), std::string::npos) << e.what();
    }
}

// Several rows are texts that strtold would take in whole or in part: "0x10", "inf", "nan", " 5"
// and the leading 1 of "1E". A parser built on it has to refuse these itself and make sure that
// nothing is left over.
INSTANTIATE_TEST_SUITE_P(Texts, ParseNotANumber,
                         testing::ValuesIn(std::vector<ParseCase>{
                             {"E", 0},
                             {"-E", 0},
                             {"E5", 0},
                             {"1E", 0},
                             {"1E-", 0},
                             {"1E2E3", 0},
                             {"1E2.5", 0},
                             {".", 0},
                             {"-.", 0},
                             {".E1", 0},
                             {"1.2.3", 0},
                             {"--5", 0},
                             {"5-", 0},
                             {"1-2", 0},
                             {"abc", 0},
                             {" 5", 0},
                             {"5 ", 0},
                             {"0x10", 0},
                             {"inf", 0},
                             {"nan", 0},
                             // The decimal separator of the other locale is no separator here.
                             {"1,2,3", 0, kGerman},
                             {",", 0, kGerman},
                             {"1,2", 0, NumberFormat{'.', ' '}},
                         }));

// ---------------------------------------------------------------- value to text

struct RenderCase {
    // Kept as long double because the largest 64-bit integer, 9223372036854775807, would round up
    // to 2^63 in a double.
    long double value;
    std::string expected;
};

void PrintTo(const RenderCase& c, std::ostream* os)
{
    *os << static_cast<double>(c.value) << " -> \"" << c.expected << '"';
}

class RenderNumber : public testing::TestWithParam<RenderCase> {};

// Halves round away from zero, so 2.5 gives "3" and -0.5 gives "-1". A negative value that rounds
// to zero loses its sign: -0.4 gives "0", not "-0".
TEST_P(RenderNumber, WritesAWholeNumber)
{
    EXPECT_EQ(sheet::renderNumber(GetParam().value), GetParam().expected);
}

// The rows from 1.0e20 on exceed a 64-bit integer, so rendering cannot go through std::int64_t.
// They are exact in binary, which makes each expected digit well defined.
INSTANTIATE_TEST_SUITE_P(Values, RenderNumber,
                         testing::ValuesIn(std::vector<RenderCase>{
                             {0, "0"},
                             {-0.0L, "0"},
                             {-0.4L, "0"},
                             {0.4L, "0"},
                             {0.5L, "1"},
                             {-0.5L, "-1"},
                             {2.5L, "3"},
                             {-2.5L, "-3"},
                             {2.49L, "2"},
                             {7, "7"},
                             {-5, "-5"},
                             {1500, "1500"},
                             {65535, "65535"},
                             {1.0e15L, "1000000000000000"},
                             {9223372036854775807.0L, "9223372036854775807"},
                             {-9223372036854775808.0L, "-9223372036854775808"},
                             {1.0e20L, "100000000000000000000"},
                             {-1.0e20L, "-100000000000000000000"},
                             {1208925819614629174706176.0L, "1208925819614629174706176"}, // 2^80
                         }));

// The parameterized tests register under "Values/RenderNumber", so this plain suite of the same
// name does not clash with them.
TEST(RenderNumber, HugeValuesReadBackUnchanged)
{
    // The last two values need a long double with a wider exponent range than double, which ends
    // near 1.8e308. Their texts run to thousands of digits, so a short fixed buffer would not hold
    // them.
    for (const long double v : {9.0e18L, 1.0e19L, -3.0e25L, 1.0e300L, -1.0e4000L,
                                std::numeric_limits<long double>::max()}) {
        SCOPED_TRACE(static_cast<double>(v));
        const std::string text = sheet::renderNumber(v);
        // Reading back alone would not notice exponent notation, since parseNumberText accepts
        // "1E19" too. This check rules out an exponent, a decimal point and "inf".
        EXPECT_EQ(text.find_first_not_of("-0123456789"), std::string::npos) << text;
        EXPECT_EQ(sheet::parseNumberText(text), v);
    }
}

// ---------------------------------------------------------------- truncation

TEST(TruncateValue, TowardZero)
{
    // Truncation differs from the rounding in renderNumber: -0.5 becomes 0 here but is rendered as
    // "-1", and 2.9 becomes 2 rather than 3. The last two rows are the outermost values that still
    // fit.
    const struct {
        long double value;
        std::int64_t expected;
    } cases[] = {
        {0, 0},
        {-0.0L, 0},
        {2.9L, 2},
        {-2.9L, -2},
        {-0.5L, 0},
        {65535.99L, 65535},
        {9223372036854775807.0L, std::numeric_limits<std::int64_t>::max()},
        {-9223372036854775808.0L, std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.value));
        EXPECT_EQ(sheet::truncateValue(c.value), c.expected);
    }
}

TEST(TruncateValue, OutsideA64BitIntegerIsARangeError)
{
    // The first two values lie exactly one beyond each end of the range, 2^63 and -2^63 - 1. NaN
    // compares false with both limits, so a check of the form "below minimum or above maximum"
    // would let it through.
    for (const long double v : {9223372036854775808.0L, -9223372036854775809.0L, 1.0e30L, -1.0e30L,
                                std::numeric_limits<long double>::infinity(),
                                -std::numeric_limits<long double>::infinity(),
                                std::numeric_limits<long double>::quiet_NaN()}) {
        SCOPED_TRACE(static_cast<double>(v));
        EXPECT_THROW((void)sheet::truncateValue(v), base::RangeError);
    }
}

// ---------------------------------------------------------------- typing

struct TypingCase {
    const char* what;
    std::string text;
    // Selection start and length count characters of text. A length reaching past the end is cut:
    // "12" with start 1 and length 9 replaces only the "2".
    int selStart;
    int selLength;
    std::string typed;
    int maxLength;
    bool readOnly;
    std::string expectedText;
    // After a change the cursor stands behind the last inserted character, not at the end of the
    // text: typing "2" at position 1 of "15" gives "125" and cursor 2. When nothing is taken it
    // stands at the end of the selection.
    int expectedCursor;
    bool expectedChanged;
    NumberFormat format = {};
};

void PrintTo(const TypingCase& c, std::ostream* os)
{
    *os << c.what;
}

class TypeInto : public testing::TestWithParam<TypingCase> {};

TEST_P(TypeInto, FiltersAndReplacesTheSelection)
{
    const TypingCase& c = GetParam();
    const sheet::TypingResult r =
        sheet::typeInto(c.text, c.selStart, c.selLength, c.typed, c.maxLength, c.readOnly, c.format);
    EXPECT_EQ(r.text, c.expectedText);
    EXPECT_EQ(r.cursor, c.expectedCursor);
    EXPECT_EQ(r.changed, c.expectedChanged);
}

// The selection is taken out before the limits are applied. For "99" with the second 9 selected
// and a maximum of 2, one character is kept, so only the "1" of "12" fits and the result is "91".
// A separator inside the selection likewise frees the way for a new one. The filter looks at
// characters, not at number syntax: "E-12" may be typed although parseNumberText refuses texts
// that begin with E.
INSTANTIATE_TEST_SUITE_P(
    Keys, TypeInto,
    testing::ValuesIn(std::vector<TypingCase>{
        {"digits into an empty field", "", 0, 0, "12", 3, false, "12", 2, true},
        {"minus sign", "", 0, 0, "-5", 2, false, "-5", 2, true},
        {"e is taken as E", "", 0, 0, "1e5", 4, false, "1E5", 3, true},
        {"E as typed", "", 0, 0, "2E1", 4, false, "2E1", 3, true},
        {"other characters dropped", "", 0, 0, "a1 b2+c,x", 4, false, "12", 2, true},
        {"only refused characters", "", 0, 0, "x+ ,", 4, false, "", 0, false},
        {"decimal separator once per typed text", "", 0, 0, "1..2.3", 10, false, "1.23", 4, true},
        {"decimal separator already in the text", "1.5", 3, 0, ".7", 10, false, "1.57", 4, true},
        {"decimal separator in the replaced selection", "1.5", 1, 2, ".7", 10, false, "1.7", 3, true},
        {"whole text selected is replaced", "999", 0, 3, "12", 3, false, "12", 2, true},
        {"insert in the middle", "15", 1, 0, "2", 3, false, "125", 2, true},
        {"MaxLength cuts the rest", "", 0, 0, "12345", 3, false, "123", 3, true},
        {"MaxLength counts the text without the selection", "99", 1, 1, "12", 2, false, "91", 2, true},
        {"full field takes nothing", "999", 3, 0, "1", 3, false, "999", 3, false},
        {"refused key keeps the selection's text", "12", 0, 2, "x", 2, false, "12", 2, false},
        {"paste passes the filter one character at a time", "", 0, 0, "EP: -1a2", 4, false, "E-12", 4, true},
        {"paste with MaxLength", "7", 0, 0, "x1y2z3", 3, false, "127", 2, true},
        {"read-only takes nothing", "200", 0, 3, "5", 1, true, "200", 3, false},
        {"selection past the end is clamped", "12", 1, 9, "3", 4, false, "13", 2, true},
        {"German decimal comma", "1", 1, 0, ",5", 4, false, "1,5", 3, true, kGerman},
        {"German: '.' is no decimal separator", "", 0, 0, "1.5", 4, false, "15", 2, true, kGerman},
        {"German: comma once", "", 0, 0, "1,2,3", 9, false, "1,23", 4, true, kGerman},
    }));

// A text counts as typable when the filter would take all of it, with "e" accepted for "E". "1.2."
// fails because its second separator would be dropped, and "123" fails at a maximum of 2 because
// it would be cut. "E" passes although it is no number.
TEST(IsTypable, WhatAUserCanTypeIntoAnEmptiedField)
{
    const struct {
        std::string typed;
        int maxLength;
        bool readOnly;
        bool expected;
        NumberFormat format = {};
    } cases[] = {
        {"", 2, false, true},
        {"12", 2, false, true},
        {"123", 2, false, false},
        {"-5", 3, false, true},
        {"1e5", 3, false, true},
        {"1E5", 3, false, true},
        {"E", 1, false, true},
        {"2.5", 4, false, true},
        {"1.2.", 4, false, false},
        {"1,5", 4, false, false},
        {"1,5", 4, false, true, kGerman},
        {"1.5", 4, false, false, kGerman},
        {"x", 2, false, false},
        {" 5", 2, false, false},
        {"+5", 2, false, false},
        {"5", 1, true, false},
    };
    for (const auto& c : cases) {
        // The quotes make the empty text and the leading blank of " 5" visible in a failure
        // report.
        SCOPED_TRACE("\"" + c.typed + "\" max " + std::to_string(c.maxLength) + (c.readOnly ? " read-only" : ""));
        EXPECT_EQ(sheet::isTypable(c.typed, c.maxLength, c.readOnly, c.format), c.expected);
    }
}

} // namespace
