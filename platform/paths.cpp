/*
 * Turns error codes into phrases for the player and defines the category behind FileErrc.
 * messageOf() picks a message id for the codes it knows. describe() asks it first in languages
 * other than English and otherwise tidies the code's own text, while FileCategory::message() asks
 * it in every language.
 */
#include "platform/paths.h"

#include "base/messages.h"
#include "platform/files.h"

#include <cctype>
#include <optional>

namespace platform {

namespace {

// The system's text of the errors a player meets, in the player's language;
// the system's own is English where the program sets no locale.
std::optional<base::Msg> messageOf(const std::error_code& ec)
{
    using enum base::Msg;
    // Values of this category are FileErrc numbers, so they are handled apart from the generic
    // conditions below.
    if (ec.category() == fileCategory()) {
        switch (static_cast<FileErrc>(ec.value())) {
        case FileErrc::notRegularFile:
            return NotRegularFile;
        case FileErrc::inUse:
            return FileInUse;
        case FileErrc::readOnly:
            return FileReadOnly;
        case FileErrc::lockTimeout:
            return LockTimeout;
        }
        return std::nullopt;
    }
    // Comparing with std::errc goes through the code's category, so a system code matches when its
    // category maps it to that condition.
    if (ec == std::errc::no_such_file_or_directory)
        return NoSuchFile;
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted)
        return PermissionDenied;
    if (ec == std::errc::no_space_on_device)
        return DiskFull;
    if (ec == std::errc::read_only_file_system)
        return ReadOnlyFileSystem;
    if (ec == std::errc::filename_too_long)
        return FileNameTooLong;
    if (ec == std::errc::is_a_directory)
        return IsAFolder;
    if (ec == std::errc::not_a_directory)
        return NotAFolder;
    if (ec == std::errc::io_error)
        return InputOutputError;
    if (ec == std::errc::file_too_large)
        return FileTooLarge;
    return std::nullopt;
}

} // namespace

std::string describe(const std::error_code& ec)
{
    if (base::language() != base::Language::English)
        if (const std::optional<base::Msg> id = messageOf(ec))
            return base::message(*id);
    std::string s = ec.message();
    // Together with the step below, "Access is denied.\r\n" becomes "access is denied".
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.' || s.back() == ' '))
        s.pop_back();
    // The second letter must be lower case, so a text starting with "I/O" keeps its capital.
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
        if (const std::optional<base::Msg> id = messageOf({value, *this}))
            return base::message(*id);
        return "unknown file error";
    }
};

} // namespace

const std::error_category& fileCategory()
{
    // Categories are compared by address, so the test in messageOf() needs this to be the one
    // object that codes refer to.
    static const FileCategory category;
    return category;
}

std::error_code make_error_code(FileErrc e)
{
    return {static_cast<int>(e), fileCategory()};
}

} // namespace platform
