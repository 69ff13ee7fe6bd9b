/*
 * Turns a field's text into a number and back, and filters what can be typed into it. Parsing
 * strips the thousands separators, rewrites the rest into C notation and hands that to from_chars,
 * or to a stream under MinGW. The typing filter judges one character at a time, not the whole
 * number, so a text it lets through, such as "5-", can still be refused by the parser.
 */
#include "sheet/numbertext.h"

#include "base/errors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#if defined(__MINGW32__)
#include <locale>
#include <sstream>
#endif

namespace sheet {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// [-] digits [sep digits] [E [-|+] digits], at least one mantissa digit.
// Rewrites the text into the C form that from_chars reads.
bool normalise(std::string_view text, char decimalSeparator, std::string& out)
{
    out.clear();
    std::size_t i = 0;
    const std::size_t n = text.size();
    // A leading plus is dropped because from_chars takes one only in the exponent.
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        if (text[i] == '-')
            out += '-';
        ++i;
    }
    std::size_t mantissaDigits = 0;
    while (i < n && isDigit(text[i])) {
        out += text[i++];
        ++mantissaDigits;
    }
    if (i < n && text[i] == decimalSeparator) {
        out += '.';
        ++i;
        while (i < n && isDigit(text[i])) {
            out += text[i++];
            ++mantissaDigits;
        }
    }
    // "5." and ".5" both pass, while "." or "-." has no digit and is refused.
    if (mantissaDigits == 0)
        return false;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        out += 'e';
        ++i;
        if (i < n && (text[i] == '-' || text[i] == '+'))
            out += text[i++];
        std::size_t exponentDigits = 0;
        while (i < n && isDigit(text[i])) {
            out += text[i++];
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    return i == n;
}

bool accepts(char c, std::string_view current, const NumberFormat& format)
{
    if (isDigit(c) || c == '-' || c == 'E')
        return true;
    return c == format.decimalSeparator && current.find(format.decimalSeparator) == std::string_view::npos;
}

} // namespace

long double parseNumberText(std::string_view text, const NumberFormat& format)
{
    std::string stripped;
    stripped.reserve(text.size());
    // Separators are dropped wherever they stand, with no check of the grouping: "1,2,3" reads as
    // 123.
    for (char c : text) {
        if (c != format.thousandsSeparator)
            stripped += c;
    }
    if (stripped.empty() || stripped == "-")
        return 0;
    std::string c;
    long double value = 0;
    if (!normalise(stripped, format.decimalSeparator, c))
        throw base::ConversionError(std::string(text));
#if defined(__MINGW32__)
    // mingw's from_chars reads a long double through a double and loses its
    // last bits. The stream reads it through strtold in the "C" locale; what
    // from_chars reports as out of range is refused here alike.
    std::istringstream in(c);
    in.imbue(std::locale::classic());
    const bool read = static_cast<bool>(in >> value) && in.peek() == std::char_traits<char>::eof();
    // A zero result counts as underflow only if the mantissa has a nonzero digit: "1E-9999" is
    // refused, "0E5" reads as 0.
    const bool underflow = std::fpclassify(value) == FP_SUBNORMAL
                           || (value == 0 && c.substr(0, c.find('e')).find_first_of("123456789") != std::string::npos);
    if (!read || underflow || !std::isfinite(value))
        throw base::ConversionError(std::string(text));
#else
    const auto [ptr, ec] = std::from_chars(c.data(), c.data() + c.size(), value, std::chars_format::general);
    if (ec != std::errc() || ptr != c.data() + c.size() || !std::isfinite(value))
        throw base::ConversionError(std::string(text));
#endif
    return value;
}

std::int64_t truncateValue(long double value)
{
    // NaN fails both comparisons below, so the negated test refuses it too.
    const long double t = std::trunc(value);
    // 2^63 is exact in long double; anything at or above it does not fit.
    if (!(t >= -9223372036854775808.0L && t < 9223372036854775808.0L))
        throw base::RangeError();
    return static_cast<std::int64_t>(t);
}

std::string renderNumber(long double value)
{
    const long double r = std::round(value);
    // NaN has to be caught here, or it would fail the next comparison and reach snprintf.
    if (r == 0 || std::isnan(r))
        return "0";
    // The bound lies below 2^63, about 9.22e18, so the cast cannot overflow.
    if (std::fabs(r) < 9.0e18L)
        return std::to_string(static_cast<std::int64_t>(r));
    // The largest 80-bit or 128-bit long double has 4933 digits, which fits with sign and
    // terminator.
    char buf[5000];
    std::snprintf(buf, sizeof buf, "%.0Lf", r);
    return buf;
}

TypingResult typeInto(std::string_view text, int selStart, int selLength, std::string_view typed, int maxLength,
                      bool readOnly, const NumberFormat& format)
{
    TypingResult result;
    const int size = static_cast<int>(text.size());
    // The start is clamped first so that size - selStart cannot be negative. In "123", start 2
    // with length 5 selects just the "3".
    selStart = std::clamp(selStart, 0, size);
    selLength = std::clamp(selLength, 0, size - selStart);
    result.text = std::string(text);
    result.cursor = selStart + selLength;
    if (readOnly)
        return result;

    std::string kept = std::string(text.substr(0, static_cast<std::size_t>(selStart)))
                     + std::string(text.substr(static_cast<std::size_t>(selStart + selLength)));
    std::size_t at = static_cast<std::size_t>(selStart);
    bool any = false;
    for (char c : typed) {
        if (c == 'e')
            c = 'E';
        // Both tests look at the text without the selection, so a replaced separator may be typed
        // again and replaced characters free their room.
        if (!accepts(c, kept, format) || static_cast<int>(kept.size()) >= maxLength)
            continue;
        kept.insert(at++, 1, c);
        any = true;
    }
    // If nothing was accepted, the selection stays too: typing "x" over a selected "12" leaves
    // "12".
    if (any) {
        result.text = std::move(kept);
        result.cursor = static_cast<int>(at);
        result.changed = true;
    }
    return result;
}

bool isTypable(std::string_view typed, int maxLength, bool readOnly, const NumberFormat& format)
{
    // A read-only field takes no typing, not even emptying it.
    if (readOnly)
        return false;
    // typeInto stores e as E, so without this "1e3" would count as refused.
    std::string expected(typed);
    std::replace(expected.begin(), expected.end(), 'e', 'E');
    return typeInto({}, 0, 0, typed, maxLength, readOnly, format).text == expected;
}

} // namespace sheet
