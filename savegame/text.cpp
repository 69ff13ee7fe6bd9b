/*
 * Turns Windows-1252 text into UTF-8 one byte at a time, taking the code points of 0x80 to 0x9F
 * from a table.
 */
#include "savegame/text.h"

#include "base/text.h"

#include <array>
#include <cstdint>

namespace savegame {
namespace {

// 0x80..0x9F; the five bytes Windows-1252 leaves undefined keep their C1 code.
constexpr std::array<char16_t, 32> kHighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

std::string windows1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto b = static_cast<std::uint8_t>(ch);
        // Outside this range a byte is its own code point: 0xE4 becomes U+00E4, two bytes of
        // UTF-8. 0x80 is index 0 of the table, U+20AC, three bytes, so the result can outgrow the
        // reserve.
        if (b >= 0x80 && b < 0xA0)
            base::appendUtf8(out, kHighControls[static_cast<std::size_t>(b - 0x80)]);
        else
            base::appendUtf8(out, b);
    }
    return out;
}

} // namespace savegame
