// The catalogues: every message in both languages with the same arguments,
// and how a message is put together.

#include "base/messages.h"
#include "platform/language.h"
#include "tests/fixtures/language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace {

using base::Language;
using base::Msg;

// Collects each distinct three-character placeholder, a brace pair around one character, so "{2}
// of {1}, {2}" gives the set {"{1}", "{2}"}. Order and repeats are lost on purpose: a translation
// may move or repeat an argument, but not drop or add one.
std::set<std::string> placeholdersOf(std::string_view text)
{
    std::set<std::string> found;
    // Searching again from i + 1 rather than past the match finds the placeholder in "{{1}": at 0
    // the third character is '1', at 1 it is '}'. The size check keeps a brace among the last two
    // characters from reading past the end.
    for (std::size_t i = text.find('{'); i != std::string_view::npos; i = text.find('{', i + 1))
        if (i + 2 < text.size() && text[i + 2] == '}')
            found.insert(std::string(text.substr(i, 3)));
    return found;
}

TEST(Messages, EveryMessageHasBothLanguagesWithTheSameArguments)
{
    // The cast below needs the ids to run from 0 to kMessageCount - 1 without gaps.
    for (std::size_t i = 0; i < base::kMessageCount; ++i) {
        const auto id = static_cast<Msg>(i);
        SCOPED_TRACE(i);
        const std::string_view english = base::catalogueText(Language::English, id);
        const std::string_view german = base::catalogueText(Language::German, id);
        EXPECT_FALSE(english.empty());
        EXPECT_FALSE(german.empty());
        EXPECT_EQ(placeholdersOf(english), placeholdersOf(german)) << english << " | " << german;
    }
}

TEST(Messages, ArgumentsTakeTheirPlacesInTheLanguageInUse)
{
    {
        // The guard needs a name: an unnamed temporary would be destroyed at the semicolon, before
        // the message is built. The block ends it before the English one begins.
        const fixtures::ScopedLanguage german(Language::German);
        // Placeholders count from 1: the first argument fills {1}, the second {2}.
        EXPECT_EQ(base::message(Msg::CannotOpen, {"'a.sav'", "Zugriff verweigert"}),
                  "'a.sav' kann nicht geöffnet werden: Zugriff verweigert");
    }
    {
        const fixtures::ScopedLanguage english(Language::English);
        EXPECT_EQ(base::message(Msg::CannotOpen, {"'a.sav'", "permission denied"}),
                  "Cannot open 'a.sav': permission denied");
        // An argument that looks like a placeholder is taken as it is.
        EXPECT_EQ(base::message(Msg::NotAFloat, {"{1}"}), "'{1}' is not a valid floating point value");
        // A missing argument leaves its place marked rather than crash.
        EXPECT_EQ(base::message(Msg::CannotOpen, {"'a.sav'"}), "Cannot open 'a.sav': {2}");
    }
}

TEST(Messages, LocaleNamesGiveTheLanguage)
{
    const struct {
        const char* locale;
        Language language;
    } cases[] = {
        {"de", Language::German},          {"de_DE.UTF-8", Language::German}, {"de_AT", Language::German},
        {"de@euro", Language::German},     {"de:en", Language::German},       {"en:de", Language::English},
        {"en_US.UTF-8", Language::English}, {"C", Language::English},         {"POSIX", Language::English},
        {"", Language::English},           {"dee", Language::English},        {"fr_FR", Language::English},
    };
    // The code has to end at '_', '.', '@', ':' or the end of the name, hence "dee" is not German.
    // In a list the first entry decides, and what is not German gives English.
    for (const auto& c : cases)
        EXPECT_EQ(platform::languageOfLocale(c.locale), c.language) << c.locale;
}

#ifndef _WIN32
TEST(Messages, TheSystemLanguageComesFromTheEnvironmentAsGettextReadsIt)
{
    // A nullptr stands for a variable that is unset, not for an empty one.
    const struct {
        const char* language; // LANGUAGE
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, Language::English},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", Language::German},
        {nullptr, nullptr, "de_DE.UTF-8", "en_GB.UTF-8", Language::German},
        {nullptr, "en_US.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", Language::English},
        {"de:en", nullptr, nullptr, "en_US.UTF-8", Language::German},
        {"en", nullptr, nullptr, "de_DE.UTF-8", Language::English},
        // LANGUAGE does not count where the locale is the plain C one.
        {"de", nullptr, nullptr, nullptr, Language::English},
        {"de", "C", nullptr, nullptr, Language::English},
        {nullptr, "C.UTF-8", nullptr, "de_DE.UTF-8", Language::English},
    };
    // The same order as in values and saved below, which are matched to these names by index.
    const char* const names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // An empty optional marks a variable that was unset, as distinct from one set to "". The text
    // is copied because setenv may invalidate what getenv returned.
    std::optional<std::string> saved[4];
    for (int i = 0; i < 4; ++i)
        if (const char* v = std::getenv(names[i]))
            saved[i] = v;
    for (const auto& c : cases) {
        const char* const values[] = {c.language, c.lcAll, c.lcMessages, c.lang};
        // All four are set or removed for each case, so nothing from the machine or the previous
        // case shows through.
        for (int i = 0; i < 4; ++i) {
            if (values[i] != nullptr)
                ::setenv(names[i], values[i], 1);
            else
                ::unsetenv(names[i]);
        }
        // EXPECT rather than ASSERT: a failed case must not return before the environment is
        // restored below. The "-" stands in for null pointers, which must not be streamed.
        EXPECT_EQ(platform::playerLanguage(), c.expected)
            << (c.language ? c.language : "-") << ' ' << (c.lcAll ? c.lcAll : "-") << ' '
            << (c.lcMessages ? c.lcMessages : "-") << ' ' << (c.lang ? c.lang : "-");
    }
    // The environment belongs to the whole process, so later tests would otherwise run with the
    // last case's values.
    for (int i = 0; i < 4; ++i) {
        if (saved[i])
            ::setenv(names[i], saved[i]->c_str(), 1);
        else
            ::unsetenv(names[i]);
    }
}
#endif

} // namespace
