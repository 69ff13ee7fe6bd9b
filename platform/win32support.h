#pragma once
// What the Win32 layers share: UTF-8 <-> UTF-16 for the W functions, and
// Win32 error numbers as error codes.

#include <string>
#include <system_error>

namespace platform {

// UTF-8 to UTF-16; a text that is not valid UTF-8 gives illegal_byte_sequence.
std::wstring widen(const std::string& utf8, std::error_code& ec);

// A UTF-8 path as the W file functions take it. One too long for the old
// limit of 260 characters (folders: 248) becomes absolute, with `\\?\`
// before a drive and `\\?\UNC\` instead of the `\\` of a share, so that
// Windows takes it whole whatever its long-path setting; such a path skips
// Windows' own clean-up, so its `/`, `.` and `..` are resolved first.
std::wstring widenPath(const std::string& utf8, std::error_code& ec);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string wideToUtf8(const std::wstring& utf16);

// A GetLastError() number as an error code. Errors with a portable meaning
// come out in the generic category, so that the reason reads the same on
// every system and whatever the language of Windows.
std::error_code win32Error(unsigned long error);

} // namespace platform
