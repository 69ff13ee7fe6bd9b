#include "platform/paths.h"

#include <cctype>

namespace platform {

std::string describe(const std::error_code& ec)
{
    std::string s = ec.message();
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.' || s.back() == ' '))
        s.pop_back();
    if (s.size() > 1 && std::isupper(static_cast<unsigned char>(s[0])) && std::islower(static_cast<unsigned char>(s[1])))
        s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
    return s;
}

} // namespace platform

#include "platform/files.h"

namespace platform {
namespace {

class FileCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "duskmoor-file"; }
    std::string message(int value) const override
    {
        switch (static_cast<FileErrc>(value)) {
        case FileErrc::notRegularFile:
            return "not a regular file";
        case FileErrc::inUse:
            return "another program (the game?) holds it open without sharing it; close the game and try again";
        case FileErrc::readOnly:
            return "the file is read-only";
        case FileErrc::lockTimeout:
            return "another program kept it locked";
        }
        return "unknown file error";
    }
};

} // namespace

const std::error_category& fileCategory()
{
    static const FileCategory category;
    return category;
}

std::error_code make_error_code(FileErrc e)
{
    return {static_cast<int>(e), fileCategory()};
}

} // namespace platform
