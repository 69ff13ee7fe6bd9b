#include "platform/system.h"

#include <unistd.h>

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

} // namespace platform
