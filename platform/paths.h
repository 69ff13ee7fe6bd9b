#pragma once
// Paths are UTF-8 text in the core; std::filesystem wants to be told so.

#include <filesystem>
#include <string>

namespace platform {

inline std::filesystem::path toPath(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string fromPath(const std::filesystem::path& path)
{
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

// The reason of a failed call, as a short lower-case phrase.
std::string describe(const std::error_code& ec);

} // namespace platform
