#pragma once
// How duskmoor-save speaks: its exit statuses, messages and warnings on
// standard error, JSON on standard output, and the texts of the savegame and
// of file names made safe for a terminal. Every subcommand prints through these.

#include "base/errors.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

namespace cli {

enum Exit { kOk = 0, kFailed = 1, kUsage = 2 };

// Text for a terminal: control characters and bytes that are not UTF-8 escaped.
std::string printable(const std::string& text);

// `text` followed by blanks up to `width` letters (not bytes), as a column
// of a table; longer text stays whole.
std::string paddedTo(const std::string& text, std::size_t width);

// The message of a core error as the player reads it.
std::string messageOf(const base::Error& e);

// "2026-12-15 03:24:05", in local time.
std::string localTime(std::time_t t);

// JSON output must be UTF-8; a file name that is not is shown with U+FFFD.
std::string jsonText(const nlohmann::ordered_json& j);

// A value as JSON: a whole number where it is one, else a double.
nlohmann::ordered_json number(long double v);

// The message on standard error, naming `file` where it does not already;
// returns kFailed.
int fail(const std::string& message, const std::string& file);

// A usage error on standard error; returns kUsage.
int usage(const std::string& message);

// What went wrong after a save that stands: said, and the exit stays 0.
void warn(const std::string& warning);

// A remark on standard error that changes no exit status.
void note(const std::string& message);

// Makes standard output and standard error reach a Windows console in
// UTF-16, so that every letter arrives whatever its code page. Redirected to
// a file or a pipe, they are written in the console's code page where there
// is a console (what `type` and `more` read them in), else in UTF-8.
// Nothing to do elsewhere, where they stay UTF-8.
void useConsole();

// Standard output stays UTF-8 wherever it goes, as JSON must be.
void keepOutputUtf8();

// The command line's arguments in UTF-8: on Windows read again as the
// system passed them, in UTF-16, since argv holds them in the ANSI code page.
std::vector<std::string> argumentsOf(int argc, char** argv);

// Everything printed must have reached standard output; a closed pipe or a
// full disk there is an error of its own, which does not undo a save.
int finishOutput(int code, bool saved);

} // namespace cli
