// The one UTF-8 encoder, the one ASCII case folding and the one escaping for a terminal.

#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Text, EncodesEachCodePointInTheShortestForm)
{
    const struct {
        char32_t codePoint;
        std::string utf8;
    } cases[] = {
        {U'\0', std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xFC, "\xC3\xBC"}, // ü
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"}, // €
        {0xFFFD, "\xEF\xBF\xBD"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.codePoint));
        std::string out = "x";
        base::appendUtf8(out, c.codePoint);
        EXPECT_EQ(out, "x" + c.utf8);
    }
}

TEST(Text, Utf16PairsJoinAndLoneSurrogatesBecomeReplacements)
{
    const struct {
        std::u16string utf16;
        std::string utf8;
    } cases[] = {
        {u"", ""},
        {u"D\u00FCster", "D\xC3\xBCster"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string{0xD83D}, "\xEF\xBF\xBD"},               // high surrogate at the end
        {std::u16string{0xDE00, u'a'}, "\xEF\xBF\xBD" "a"},      // low surrogate first
        {std::u16string{0xD83D, u'a'}, "\xEF\xBF\xBD" "a"},      // high surrogate before no low one
        {std::u16string{0xD83D, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(base::utf16ToUtf8(c.utf16), c.utf8);
    }
}

TEST(Text, PrintableEscapesControlsAndWhatIsNotUtf8)
{
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"Dusk \xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80", "Dusk \xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\x1B[31mb\x07\n\x7F", "a\\x1B[31mb\\x07\\x0A\\x7F"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\xC2\x9B" "2J \xC2\xA0", "\\x9B2J \xC2\xA0"}, // C1 CSI escaped; no-break space kept
        {"\xFC", "\\xFC"},                                     // Windows-1252 ü
        {"\xC3", "\\xC3"},                                     // cut short at the end
        {"\xC3(", "\\xC3("},                                   // lead byte without its continuation
        {"\xC0\x9B", "\\xC0\\x9B"},                          // overlong ESC
        {"\xE0\x80\x9B", "\\xE0\\x80\\x9B"},                // overlong, three bytes
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                // a surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},       // above U+10FFFF
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},             // U+10FFFF itself
        {"\xF8\x88\x80\x80\x80", "\\xF8\\x88\\x80\\x80\\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(base::printable(c.text), c.shown);
    }
}

TEST(Text, FoldsTheAsciiLettersOnly)
{
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"", "", true},
        {"INSTALL_PATH", "install_path", true},
        {"Software\\Corvant", "SOFTWARE\\corvant", true},
        {"abc", "abcd", false},
        {"@", "`", false},   // 0x40 and 0x60 differ only in the case bit, but are no letters
        {"[", "{", false},
        {"\xC4", "\xE4", false}, // Ä and ä in Windows-1252 stay apart
        {"z", "Z", true},
        {"a", "b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(base::equalsIgnoringAsciiCase(c.a, c.b), c.equal);
        EXPECT_EQ(base::equalsIgnoringAsciiCase(c.b, c.a), c.equal);
    }
}

} // namespace
