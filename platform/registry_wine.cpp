// The registry of a Wine prefix: values are read from the prefix's registry
// file system.reg, and Windows paths are turned into paths of the prefix
// through its dosdevices links.

#include "platform/registry.h"

#include "base/errors.h"
#include "base/text.h"
#include "platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

using base::equalsIgnoringAsciiCase;
using base::utf16ToUtf8;

// Raw bytes of the file that are not escaped are UTF-8 (Wine itself writes
// only ASCII there, but a hand-edited file may hold more).
void appendRawUtf8(std::u16string& out, std::string_view text, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int extra = 0;
    char32_t cp = lead;
    if (lead >= 0xF0 && lead < 0xF8) {
        extra = 3;
        cp = lead & 0x07u;
    } else if (lead >= 0xE0) {
        extra = 2;
        cp = lead & 0x0Fu;
    } else if (lead >= 0xC0) {
        extra = 1;
        cp = lead & 0x1Fu;
    }
    if (lead >= 0x80 && (extra == 0 || i + static_cast<std::size_t>(extra) >= text.size())) {
        out += u'\uFFFD';
        ++i;
        return;
    }
    for (int k = 1; k <= extra; ++k)
        cp = (cp << 6) | (byte(i + static_cast<std::size_t>(k)) & 0x3Fu);
    i += static_cast<std::size_t>(extra) + 1;
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
        out += static_cast<char16_t>(cp);
    }
}

// Reads Wine's escaped text from `text[i]` up to the unescaped `delimiter`,
// which is consumed. Returns false when the delimiter is missing.
bool readEscaped(std::string_view text, std::size_t& i, char delimiter, std::u16string& out)
{
    while (i < text.size()) {
        const char c = text[i];
        if (c == delimiter) {
            ++i;
            return true;
        }
        if (c != '\\') {
            if (static_cast<unsigned char>(c) < 0x80) {
                out += static_cast<char16_t>(c);
                ++i;
            } else {
                appendRawUtf8(out, text, i);
            }
            continue;
        }
        if (++i >= text.size())
            return false;
        const char e = text[i++];
        switch (e) {
        case 'a': out += u'\a'; break;
        case 'b': out += u'\b'; break;
        case 'e': out += char16_t{27}; break;
        case 'f': out += u'\f'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        case 'v': out += u'\v'; break;
        case 'x': {
            unsigned value = 0;
            int digits = 0;
            while (digits < 4 && i < text.size() && base::hexDigit(text[i]) >= 0) {
                value = value * 16 + static_cast<unsigned>(base::hexDigit(text[i++]));
                ++digits;
            }
            out += digits == 0 ? u'x' : static_cast<char16_t>(value);
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                unsigned value = static_cast<unsigned>(e - '0');
                for (int digits = 1; digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++digits)
                    value = value * 8 + static_cast<unsigned>(text[i++] - '0');
                out += static_cast<char16_t>(value);
            } else {
                out += static_cast<char16_t>(static_cast<unsigned char>(e));
            }
        }
    }
    return false;
}

std::u16string upToNul(std::u16string text)
{
    const auto nul = text.find(u'\0');
    if (nul != std::u16string::npos)
        text.resize(nul);
    return text;
}

// One value of the registry file: its data as written after the '='.
struct FoundValue {
    std::string data;
};

struct KeyScan {
    bool keyExists = false;
    std::optional<FoundValue> value;
};

// Looks for the key and its value `valueName` in system.reg. Section headers read
// "[Key\\Path] timestamp"; values '"Name"=data', with hex data continued over
// lines ending in a backslash.
KeyScan scanKey(const std::vector<std::string>& lines, std::string_view keyPath, std::string_view valueName)
{
    KeyScan scan;
    bool inKey = false;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        if (line.empty())
            continue;
        if (line.front() == '[') {
            std::size_t i = 1;
            std::u16string name;
            inKey = false;
            if (!readEscaped(line, i, ']', name))
                continue;
            const std::string key = utf16ToUtf8(name);
            if (equalsIgnoringAsciiCase(key, keyPath)) {
                scan.keyExists = true;
                inKey = true;
            } else if (key.size() > keyPath.size() && key[keyPath.size()] == '\\'
                       && equalsIgnoringAsciiCase(std::string_view(key).substr(0, keyPath.size()), keyPath)) {
                // Wine writes a key that holds only subkeys as no section of its own.
                scan.keyExists = true;
            }
            continue;
        }
        if (!inKey || line.front() != '"')
            continue;
        std::size_t i = 1;
        std::u16string name;
        if (!readEscaped(line, i, '"', name) || i >= line.size() || line[i] != '=')
            continue;
        if (!equalsIgnoringAsciiCase(utf16ToUtf8(name), valueName))
            continue;
        std::string data(line.substr(i + 1));
        while (!data.empty() && data.back() == '\\' && n + 1 < lines.size()) {
            data.pop_back();
            std::string_view next = lines[++n];
            next.remove_prefix(std::min(next.find_first_not_of(" \t"), next.size()));
            data += next;
        }
        scan.value = FoundValue{std::move(data)};
    }
    return scan;
}

// The bytes of hex data "a1,b2,..." (blanks allowed around the commas).
std::vector<unsigned char> parseHexBytes(std::string_view text)
{
    std::vector<unsigned char> bytes;
    int high = -1;
    for (char c : text) {
        const int d = base::hexDigit(c);
        if (d < 0)
            continue;
        if (high < 0) {
            high = d;
        } else {
            bytes.push_back(static_cast<unsigned char>(high * 16 + d));
            high = -1;
        }
    }
    return bytes;
}

// The value's data as text. Only the two text types count as text, and they
// are taken literally: nothing is expanded in an expandable string.
std::string valueText(const std::string& data, std::string_view valueName)
{
    constexpr int kRegSz = 1;
    constexpr int kRegExpandSz = 2;
    std::string_view d = data;
    int type = kRegSz;
    if (d.starts_with("str(")) {
        const std::size_t close = d.find("):");
        if (close == std::string_view::npos)
            throw base::RegistryTypeError(std::string(valueName));
        type = std::atoi(std::string(d.substr(4, close - 4)).c_str());
        d.remove_prefix(close + 2);
    }
    if (d.starts_with("\"")) {
        std::size_t i = 1;
        std::u16string text;
        readEscaped(d, i, '"', text);
        // Quoted data always ends in a NUL that the file leaves out, so it is
        // never empty: "" of a type that is not text is still refused.
        if (type != kRegSz && type != kRegExpandSz)
            throw base::RegistryTypeError(std::string(valueName));
        return utf16ToUtf8(upToNul(text));
    }
    if (d.starts_with("hex")) {
        type = 3; // binary
        if (d.starts_with("hex(")) {
            const std::size_t close = d.find(')');
            if (close == std::string_view::npos)
                throw base::RegistryTypeError(std::string(valueName));
            type = static_cast<int>(std::strtol(std::string(d.substr(4, close - 4)).c_str(), nullptr, 16));
        }
        const std::size_t colon = d.find(':');
        const std::vector<unsigned char> bytes =
            parseHexBytes(colon == std::string_view::npos ? std::string_view{} : d.substr(colon + 1));
        if (bytes.empty())
            return {};
        if (type != kRegSz && type != kRegExpandSz)
            throw base::RegistryTypeError(std::string(valueName));
        std::u16string text;
        for (std::size_t k = 0; k + 1 < bytes.size(); k += 2)
            text += static_cast<char16_t>(bytes[k] | (bytes[k + 1] << 8));
        return utf16ToUtf8(upToNul(text));
    }
    // dword: and anything else Wine may write: never empty, never text.
    throw base::RegistryTypeError(std::string(valueName));
}

fs::path winePrefix()
{
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && *prefix != '\0')
        return toPath(prefix);
    return toPath(homeFolder()) / ".wine";
}

// The key as a 32-bit program sees it on a 64-bit prefix: "Software\X" lives
// under "Software\Wow6432Node\X". Empty for keys outside Software.
std::string wow64View(std::string_view keyPath)
{
    constexpr std::string_view kSoftware = "Software\\";
    if (keyPath.size() <= kSoftware.size() || !equalsIgnoringAsciiCase(keyPath.substr(0, kSoftware.size()), kSoftware))
        return {};
    return std::string(keyPath.substr(0, kSoftware.size())) + "Wow6432Node\\" + std::string(keyPath.substr(kSoftware.size()));
}

std::vector<std::string> readLines(const fs::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

// Windows paths ignore case; the prefix's folders may not be spelled as the
// registry spells them. Each part is matched exactly first, then ignoring case.
fs::path appendMatching(fs::path base, const std::vector<std::string>& parts)
{
    bool matching = true;
    for (const std::string& part : parts) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (base.has_relative_path())
                base = base.parent_path();
            continue;
        }
        fs::path next = base / toPath(part);
        std::error_code ec;
        if (matching && !fs::exists(next, ec)) {
            matching = false;
            for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
                const std::string entry = fromPath(it->path().filename());
                if (equalsIgnoringAsciiCase(entry, part)) {
                    next = it->path();
                    matching = true;
                    break;
                }
            }
        }
        base = std::move(next);
    }
    return base;
}

std::vector<std::string> splitWindowsPath(std::string_view path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            parts.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(std::move(part));
    return parts;
}

// "C:\Games\Duskmoor\SAVE" -> <prefix>/dosdevices/c:/Games/Duskmoor/SAVE, a UNC
// path through dosdevices/unc. A path without a drive lies on the current
// drive, which for a program started by Wine is C:.
fs::path toPrefixPath(const fs::path& prefix, std::string_view windowsPath)
{
    const fs::path devices = prefix / "dosdevices";
    if (windowsPath.starts_with("\\\\") || windowsPath.starts_with("//"))
        return appendMatching(devices / "unc", splitWindowsPath(windowsPath.substr(2)));
    if (windowsPath.size() >= 2 && windowsPath[1] == ':' && std::isalpha(static_cast<unsigned char>(windowsPath[0]))) {
        const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(windowsPath[0])));
        return appendMatching(devices / (std::string(1, drive) + ":"), splitWindowsPath(windowsPath.substr(2)));
    }
    return appendMatching(devices / "c:", splitWindowsPath(windowsPath));
}

} // namespace

std::optional<std::string> readPrefixMachineText(const std::string& prefix, std::string_view keyPath,
                                                 std::string_view valueName)
{
    const fs::path registry = toPath(prefix) / "system.reg";
    std::error_code ec;
    if (!fs::is_regular_file(registry, ec))
        return std::nullopt;
    const std::vector<std::string> lines = readLines(registry);
    // The 32-bit view first; a 32-bit prefix has only the plain key.
    for (const std::string& view : {wow64View(keyPath), std::string(keyPath)}) {
        if (view.empty())
            continue;
        const KeyScan scan = scanKey(lines, view, valueName);
        if (!scan.keyExists)
            continue;
        if (!scan.value)
            return std::string();
        return valueText(scan.value->data, valueName);
    }
    return std::nullopt;
}

std::string prefixHostPath(const std::string& prefix, std::string_view windowsPath)
{
    const fs::path path = toPrefixPath(toPath(prefix), windowsPath);
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(path, ec);
    return fromPath(ec ? path : resolved);
}

std::string currentWinePrefix()
{
    return fromPath(winePrefix());
}

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr)
            home = pw->pw_dir;
    }
    return home != nullptr ? home : "";
}

std::optional<std::string> readMachineRegistryText(std::string_view keyPath, std::string_view valueName)
{
    return readPrefixMachineText(currentWinePrefix(), keyPath, valueName);
}

std::string hostPathOf(std::string_view windowsPath)
{
    return prefixHostPath(currentWinePrefix(), windowsPath);
}

} // namespace platform
