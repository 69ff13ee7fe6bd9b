#pragma once
// What the Win32 layers share: UTF-8 <-> UTF-16 for the W functions, and
// Win32 error numbers as error codes.

#include <string>
#include <system_error>

namespace platform {

// UTF-8 to UTF-16; a text that is not valid UTF-8 gives illegal_byte_sequence.
std::wstring widen(const std::string& utf8, std::error_code& ec);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string narrow(const std::wstring& utf16);

// A GetLastError() number as an error code. Errors with a portable meaning
// come out in the generic category, so that the reason reads the same on
// every system and whatever the language of Windows.
std::error_code win32Error(unsigned long error);

} // namespace platform
