#pragma once
// What the core asks of the system besides files: the process's number and
// the UTC calendar.

#include <ctime>
#include <string>

namespace platform {

// The number of this process.
unsigned long processId();

// `seconds` since 1970 as a UTC calendar time.
std::tm utcCalendar(std::time_t seconds);

// `seconds` since 1970 as a calendar time of the machine's time zone.
std::tm localCalendar(std::time_t seconds);

// A UTC calendar time as seconds since 1970; the fields may lie outside
// their ranges and carry over, as with mktime.
std::time_t utcSeconds(std::tm utc);

#ifndef _WIN32
// $HOME, else the user's home folder from the password database.
std::string homeFolder();
#endif

} // namespace platform
