/*
 * Settles on German or English from the locale variables of the environment or, on Windows, from
 * the user's UI language. playerLanguage finds the string that decides and languageOfLocale judges
 * it by its first entry. Whatever is not recognised as German comes out as English.
 */
#include "platform/language.h"

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include "platform/win32.h"
#endif

namespace platform {
namespace {

std::string_view environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

} // namespace

base::Language languageOfLocale(std::string_view locale)
{
    // Without a colon the whole string is taken, so a single locale and a list share this path:
    // "de_AT:en" gives "de_AT".
    const std::string_view first = locale.substr(0, locale.find(':'));
    if (first.size() < 2 || first.substr(0, 2) != "de")
        return base::Language::English;
    // "de" must be the whole language code: "de_AT" passes, "deu" does not.
    if (first.size() == 2 || first[2] == '_' || first[2] == '.' || first[2] == '@')
        return base::Language::German;
    return base::Language::English;
}

base::Language playerLanguage()
{
#ifdef _WIN32
    if (const std::string_view forced = environment("LC_ALL"); !forced.empty())
        return languageOfLocale(forced);
    return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_GERMAN ? base::Language::German
                                                                     : base::Language::English;
#else
    std::string_view locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = environment(name);
        if (!locale.empty())
            break;
    }
    // gettext passes LANGUAGE over where the locale is the plain "C" one.
    const bool plain = locale.empty() || locale == "C" || locale.starts_with("C.") || locale == "POSIX";
    if (const std::string_view list = environment("LANGUAGE"); !list.empty() && !plain)
        return languageOfLocale(list);
    return languageOfLocale(locale);
#endif
}

} // namespace platform
