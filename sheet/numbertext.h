#pragma once
// How a field's text and its number relate, and which characters can be typed.
// The one home of these rules: the in-memory sheet and the window's numeric
// edit widget both call them.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace sheet {

// The user's separators. The window takes them from the system locale.
struct NumberFormat {
    char decimalSeparator = '.';
    char thousandsSeparator = ',';
};

// Text to value: thousands separators are dropped; an empty text or a lone
// minus sign reads as 0; otherwise a decimal number with an optional exponent
// after E. Throws base::ConversionError for text that is not a number.
long double parseNumberText(std::string_view text, const NumberFormat& format = {});

// A value truncated toward zero, as every reader of a field stores it.
// Throws base::RangeError when no 64-bit integer can hold it.
std::int64_t truncateValue(long double value);

// Value to text: rounded to a whole number (halves away from zero), a leading
// minus sign when negative, no separators.
std::string renderNumber(long double value);

// Typing into a field. `text` is the field's text, the selection [selStart,
// selStart + selLength) is replaced. Accepted are the digits, the minus sign,
// the decimal separator (once per text) and E (e is taken as E); any other
// character is dropped. Characters that would make the text longer than
// maxLength are dropped too. Pasted text goes through the same filter one
// character at a time.
struct TypingResult {
    std::string text;
    int cursor = 0;       // position after the last inserted character
    bool changed = false; // false when every character was refused
};

TypingResult typeInto(std::string_view text, int selStart, int selLength, std::string_view typed, int maxLength,
                      bool readOnly, const NumberFormat& format = {});

// A maxLength for text given whole rather than typed, as on the command line.
constexpr int kAnyLength = std::numeric_limits<int>::max();

// Whether typing `typed` into an emptied field gives exactly that text.
bool isTypable(std::string_view typed, int maxLength, bool readOnly, const NumberFormat& format = {});

} // namespace sheet
