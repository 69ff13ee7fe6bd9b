#pragma once
// A Wine prefix: its registry file system.reg, read streaming, and its drives
// (dosdevices), through which a Windows path becomes a path of this system.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace discovery {

// Why a prefix's registry file gave no answer: too large, unreadable, a line
// past its limit, text that is not UTF-8. The message names the file.
class PrefixError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the registry file says of one value.
struct RegistryRead {
    enum class Outcome { noKey, noValue, text };
    Outcome outcome = Outcome::noKey;
    std::string text; // for Outcome::text; may be empty
};

// Where in system.reg a reading starts: the start of a line, and how many
// lines lie before it (so that a reason names the right line).
struct RegistryStart {
    std::uint64_t offset = 0;
    std::size_t lines = 0;
};

// A Windows path read the way Win32 reads it, as a drive and its names.
struct WindowsPath {
    char drive = 'c';                // lower case
    std::vector<std::string> names;  // no ".", "..", empty names; trailing dots and spaces dropped
};

// `path` as Win32 resolves it: "\\?\" and "\??\" taken off, '/' a separator,
// ".." stopping at the drive's root, trailing dots and spaces of each name
// dropped; a path without a drive lies on C:, the current drive of a program
// Wine starts, at its root. Nothing, with the reason in `why`, for a path
// that names no drive of a prefix (a network or device path) or is not UTF-8.
std::optional<WindowsPath> resolveWindowsPath(std::string_view path, std::string* why = nullptr);

class WinePrefix {
public:
    explicit WinePrefix(std::string path) : m_path(std::move(path)) {}

    // The prefix a program started by wine uses: $WINEPREFIX, else
    // `home`/.wine (the user's home folder when `home` is empty).
    static WinePrefix current(const std::string& home = {});

    const std::string& path() const { return m_path; }
    std::string registryFile() const { return m_path + "/system.reg"; }

    // The largest system.reg read; a prefix's is a few megabytes.
    static constexpr std::uint64_t kMaxRegistryFile = 256u << 20;

    // The value `valueName` of HKEY_LOCAL_MACHINE\`keyPath`, the views in
    // the order of kViewOrder. The file is read a stretch at a time and only
    // until the answer is decided. Throws RegistryTypeError for a non-empty
    // value that is not text, PrefixError when the file cannot be read.
    // `from` lets it start where registryMention found the name: no section
    // before that line can be the key's, so no byte is read twice.
    RegistryRead machineText(std::string_view keyPath, std::string_view valueName, RegistryStart from = {}) const;

    // Whether system.reg mentions `name` anywhere (ignoring case); a quick
    // look that passes over the prefixes of other games without parsing.
    bool registryMentions(std::string_view name) const;
    // The start of the line where system.reg first mentions `name`
    // (ignoring case), or nothing where it does not.
    std::optional<RegistryStart> registryMention(std::string_view name) const;

    // `windowsPath` as a path of this system, within the prefix's drives
    // (dosdevices), each name matched ignoring case where it is not spelled
    // as on disk. Nothing, with the reason in `why`, as resolveWindowsPath.
    std::optional<std::string> hostPath(std::string_view windowsPath, std::string* why = nullptr) const;

private:
    std::string m_path;
};

} // namespace discovery
