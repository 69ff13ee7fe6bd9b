#pragma once
// The language the player reads: German where the system's language is
// German, English everywhere else. Both front ends ask here, and only here.

#include "base/messages.h"

#include <string_view>

namespace platform {

// On Linux the first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is set,
// as gettext takes them (LANGUAGE only where the locale is not "C" or
// "POSIX"); on Windows the user's UI language, unless LC_ALL is set in the
// environment (as a test sets it). "de", "de_AT.UTF-8" and the like: German.
base::Language playerLanguage();

// The language a locale name or a LANGUAGE list names: German for "de" or
// "de_XX..." first, English for anything else.
base::Language languageOfLocale(std::string_view locale);

} // namespace platform
