#pragma once
// The failures the editor reports. Each carries the text the player sees.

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
    RangeError() : Error("Fehler bei Bereichsprüfung") {}
};

// Arithmetic on positions, sizes or cursors that overflowed.
class OverflowError : public Error {
public:
    OverflowError() : Error("Integerüberlauf") {}
};

// A field's text that does not form a number.
class ConversionError : public Error {
public:
    explicit ConversionError(const std::string& text)
        : Error("'" + text + "' ist kein gültiger Gleitkommawert") {}
};

// A registry value of a type the editor cannot read as text.
class RegistryTypeError : public Error {
public:
    explicit RegistryTypeError(const std::string& valueName)
        : Error("Ungültiger Datentyp für '" + valueName + "'") {}
};

// A file that cannot be opened, read, written or backed up.
class FileAccessError : public Error {
public:
    using Error::Error;
};

} // namespace base
