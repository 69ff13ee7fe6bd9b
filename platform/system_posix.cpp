/*
 * Answers process and calendar questions with Unix calls; the `_r` forms fill a local `tm`, so
 * threads share no calendar buffer.
 */
#include "platform/system.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

unsigned long processId()
{
    return static_cast<unsigned long>(::getpid());
}

std::tm utcCalendar(std::time_t seconds)
{
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    return utc;
}

std::tm localCalendar(std::time_t seconds)
{
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return local;
}

std::time_t utcSeconds(std::tm utc)
{
    return ::timegm(&utc);
}

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset; with no password entry either, the result is an empty string.
    if (home == nullptr || *home == '\0') {
        if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr)
            home = pw->pw_dir;
    }
    return home != nullptr ? home : "";
}

} // namespace platform
