#pragma once
// Text helpers the layers share: the one UTF-8 encoder, the one ASCII case
// folding and the one escaping for a terminal of the tree.

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// Appends the UTF-8 form of one code point (up to U+10FFFF).
void appendUtf8(std::string& out, char32_t codePoint);

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0
// where none starts there: no overlong forms, no surrogates, nothing above
// U+10FFFF, no sequence cut short.
std::size_t utf8SequenceLength(std::string_view text);

// The code point of the well-formed sequence at the start of `text`, whose
// length utf8SequenceLength gives.
char32_t decodeUtf8Sequence(std::string_view text, std::size_t length);

// Whether all of `text` is well-formed UTF-8.
bool isUtf8(std::string_view text);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view units);

// The 26 ASCII letters in upper case; every other byte as it is.
constexpr char foldAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The value of one hexadecimal digit (either case), or -1 for any other byte.
constexpr int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Text for a terminal: control characters (C0, DEL, C1) and bytes that are
// not UTF-8 become \xNN escapes, so that a title or a file name cannot move
// the cursor, change colours or garble the line.
std::string printable(const std::string& text);

// A file name or a typed text as messages quote it: 'SAVE3.sav'.
std::string quoted(std::string_view text);

// Equal when they differ only in the case of ASCII letters.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

} // namespace base
