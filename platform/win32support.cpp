/*
 * Converts text by asking Windows for the length first and filling a string of that size second.
 * Paths go through widen before widenPath decides whether they need the long form. Both report
 * failure through `ec` with an empty string, and an empty input gives the same string without an
 * error, so only `ec` tells the two apart.
 */
#include "platform/win32support.h"

#include "platform/files.h"

#include "platform/win32.h"

#include <algorithm>
#include <limits>

namespace platform {

std::wstring widen(const std::string& utf8, std::error_code& ec)
{
    ec.clear();
    // The conversion call fails on a length of 0, which would pass for invalid UTF-8 below.
    if (utf8.empty())
        return {};
    if (utf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        ec = std::make_error_code(std::errc::filename_too_long);
        return {};
    }
    const int inLength = static_cast<int>(utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), inLength, nullptr, 0);
    if (length <= 0) {
        ec = std::make_error_code(std::errc::illegal_byte_sequence);
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), inLength, wide.data(), length);
    return wide;
}

std::wstring widenPath(const std::string& utf8, std::error_code& ec)
{
    std::wstring wide = widen(utf8, ec);
    // Below the folders' limit, and the forms that already say what they are
    // (`\\?\`, `\\.\` devices), go as they are.
    constexpr std::size_t kShortEnough = MAX_PATH - 12;
    // With MAX_PATH at 260 the bound is 248: 247 units go unchanged, 248 go on.
    if (ec || wide.size() < kShortEnough || wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\"))
        return wide;
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        ec = win32Error(::GetLastError());
        return {};
    }
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    // The first call counts the terminating null, a successful second one does not; `needed` or
    // more means the path outgrew the buffer in between, as when the current folder changes.
    if (length == 0 || length >= needed) {
        ec = length == 0 ? win32Error(::GetLastError()) : std::make_error_code(std::errc::filename_too_long);
        return {};
    }
    full.resize(length);
    // A prefix written with forward slashes passes the first test and shows only now.
    if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\"))
        return full;
    // `\\server\share\x` loses its two backslashes and becomes `\\?\UNC\server\share\x`.
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::string wideToUtf8(const std::wstring& utf16)
{
    if (utf16.empty())
        return {};
    const int inLength = static_cast<int>(std::min<std::size_t>(utf16.size(), std::numeric_limits<int>::max()));
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), inLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), inLength, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::error_code win32Error(unsigned long error)
{
    // Tested before the standard mapping, so that a file in use keeps its own code.
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        return FileErrc::inUse;
    if (error == ERROR_COMMITMENT_LIMIT)
        return std::make_error_code(std::errc::not_enough_memory);
    const std::error_code ec(static_cast<int>(error), std::system_category());
    const std::error_condition portable = ec.default_error_condition();
    // A number without a portable meaning stays in the system category; ERROR_PATH_NOT_FOUND (3)
    // becomes generic ENOENT (2).
    if (portable.category() == std::generic_category())
        return {portable.value(), std::generic_category()};
    return ec;
}

} // namespace platform
