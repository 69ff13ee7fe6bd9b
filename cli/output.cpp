#include "output.h"

#include "base/text.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "savegame/format.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <iostream>

namespace cli {
namespace {

std::string withFile(const std::string& message, const std::string& file)
{
    return message.find(file) == std::string::npos ? base::quoted(file) + ": " + message : message;
}

} // namespace

std::string printable(const std::string& text)
{
    return base::printable(text);
}

std::string messageOf(const base::Error& e)
{
    return savegame::describeError(e);
}

std::string localTime(std::time_t t)
{
    const std::tm local = platform::localCalendar(t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

std::string jsonText(const nlohmann::ordered_json& j)
{
    return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

nlohmann::ordered_json number(long double v)
{
    if (v == std::trunc(v) && std::fabs(v) < 9.0e15L)
        return static_cast<std::int64_t>(v);
    return static_cast<double>(v);
}

int fail(const std::string& message, const std::string& file)
{
    std::cerr << "duskmoor-save: " << printable(withFile(message, file)) << '\n';
    return kFailed;
}

int usage(const std::string& message)
{
    std::cerr << "duskmoor-save: " << printable(message) << '\n';
    return kUsage;
}

void warn(const std::string& warning)
{
    if (!warning.empty())
        std::cerr << "duskmoor-save: warning: " << printable(warning) << '\n';
}

void note(const std::string& message)
{
    std::cerr << "duskmoor-save: " << message << '\n';
}

int finishOutput(int code, bool saved)
{
    std::cout.flush();
    if (std::cout)
        return code;
    const int error = errno;
    std::cerr << "duskmoor-save: cannot write to standard output"
              << (error != 0 ? ": " + platform::describe({error, std::generic_category()}) : std::string())
              << (saved ? " (the savegame was saved)" : "") << '\n';
    return kFailed;
}

} // namespace cli
