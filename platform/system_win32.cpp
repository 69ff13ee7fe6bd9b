/*
 * Answers the same questions through the Microsoft C runtime, whose `gmtime_s` and `localtime_s`
 * take the result first, the reverse of `gmtime_r`.
 */
#include "platform/system.h"

#include <process.h>

namespace platform {

unsigned long processId()
{
    return static_cast<unsigned long>(::_getpid());
}

std::tm utcCalendar(std::time_t seconds)
{
    std::tm utc{};
    ::gmtime_s(&utc, &seconds);
    return utc;
}

std::tm localCalendar(std::time_t seconds)
{
    std::tm local{};
    ::localtime_s(&local, &seconds);
    return local;
}

std::time_t utcSeconds(std::tm utc)
{
    return ::_mkgmtime(&utc);
}

} // namespace platform
