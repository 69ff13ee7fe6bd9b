#pragma once
// The failures the editor reports. Each carries the text the player sees,
// in the player's language (base/messages.h).

#include "base/messages.h"

#include <stdexcept>
#include <string>

namespace base {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An index or a narrowing store out of range.
class RangeError : public Error {
public:
    RangeError() : Error(message(Msg::RangeCheckFailed)) {}
};

// Arithmetic on positions, sizes or cursors that overflowed.
class OverflowError : public Error {
public:
    OverflowError() : Error(message(Msg::IntegerOverflow)) {}
};

// A field's text that does not form a number.
class ConversionError : public Error {
public:
    explicit ConversionError(const std::string& text)
        : Error(message(Msg::NotAFloat, {text})) {}
};

// A registry value of a type the editor cannot read as text.
class RegistryTypeError : public Error {
public:
    explicit RegistryTypeError(const std::string& valueName)
        : Error(message(Msg::InvalidDataType, {valueName})) {}
};

// A file that cannot be opened, read, written or backed up.
class FileAccessError : public Error {
public:
    using Error::Error;
};

} // namespace base
