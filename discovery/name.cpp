#include "discovery/name.h"

#include <cstdint>

namespace discovery {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The character at `pos` and its length in bytes; a byte that starts no
// well-formed UTF-8 sequence is U+FFFD, one byte long.
std::pair<char32_t, std::size_t> decodeAt(std::string_view text, std::size_t pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b = byte(pos);
    if (b < 0x80)
        return {b, 1};
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2, c = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, c = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, c = b & 0x07, least = 0x10000;
    } else {
        return {kReplacement, 1};
    }
    if (text.size() - pos < length)
        return {kReplacement, 1};
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80)
            return {kReplacement, 1};
        c = c << 6 | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return {kReplacement, 1};
    return {c, length};
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isBlankLike(char32_t c)
{
    return c <= 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// The marks that change the direction of the text around them.
bool isDirectionMark(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::size_t utf8Length(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

} // namespace

std::string cleanName(std::string_view name, std::size_t maxBytes)
{
    std::string out;
    bool blank = false;
    for (std::size_t pos = 0; pos < name.size();) {
        const auto [c, length] = decodeAt(name, pos);
        pos += length;
        if (isBlankLike(c)) {
            blank = !out.empty();
            continue;
        }
        if (isDirectionMark(c))
            continue;
        // What comes next would not fit: the name ends here, whatever
        // follows, so a name of megabytes costs no more than one of 80 bytes.
        if (out.size() + (blank ? 1 : 0) + utf8Length(c) > maxBytes)
            break;
        if (blank)
            out += ' ';
        blank = false;
        appendUtf8(out, c);
    }
    return out;
}

} // namespace discovery
