#pragma once
// What the readers of the launchers' files share: their reasons, sentences
// of the catalogue, with the line where they know it.

#include "base/messages.h"
#include "discovery/launcherfiles.h"

#include <string>

namespace discovery::reader {
[[noreturn]] inline void failAt(std::size_t line, const std::string& what)
{
    throw LauncherFileError(base::message(base::Msg::ReaderAtLine, {base::arg(line), what}));
}

[[noreturn]] inline void failAt(std::size_t line, base::Msg what)
{
    failAt(line, base::message(what));
}

inline std::string tooDeep()
{
    return base::message(base::Msg::ReaderTooDeep, {base::arg(kMaxReaderDepth)});
}

inline std::string tooLong()
{
    return base::message(base::Msg::ReaderTooLong, {base::arg(kMaxReaderText)});
}

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

} // namespace discovery::reader
