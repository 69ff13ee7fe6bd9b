// The registry of a Wine prefix is its text file system.reg; its drives are
// the links in dosdevices. Both are read here, without Wine.

#include "discovery/wineprefix.h"

#include "base/buffersearch.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/text.h"
#include "discovery/gamekey.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/system.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <vector>

namespace discovery {
namespace {

namespace fs = std::filesystem;

using base::equalsIgnoringAsciiCase;
using platform::fromPath;
using platform::toPath;

// A line of system.reg longer than this is passed over; a value longer than
// this is refused. Wine writes a long text on one line, and a path of 32,767
// UTF-16 units escaped takes under 200 KiB.
constexpr std::size_t kMaxLine = 1u << 20;
constexpr std::size_t kStretch = 64u << 10;

// The lines of a file read a stretch at a time: memory holds one stretch and
// the line being read, whatever the number of lines.
class LineReader {
public:
    // Reads from `start.offset`, where `start.lines` lines lie before.
    LineReader(const platform::File& file, std::uint64_t size, RegistryStart start)
        : m_file(file), m_size(size), m_offset(std::min(start.offset, size)), m_buffer(kStretch), m_number(start.lines)
    {
    }

    // The next line without its end (LF or CR LF); false at the end of the
    // file. A line past kMaxLine comes back cut short, with `tooLong` set.
    bool next(std::string& line, bool& tooLong)
    {
        line.clear();
        tooLong = false;
        bool any = false;
        for (;;) {
            if (m_pos == m_filled && !fill()) {
                if (!any)
                    return false;
                break;
            }
            any = true;
            const auto begin = m_buffer.begin() + static_cast<std::ptrdiff_t>(m_pos);
            const auto end = m_buffer.begin() + static_cast<std::ptrdiff_t>(m_filled);
            const auto eol = std::find(begin, end, '\n');
            const auto take = static_cast<std::size_t>(eol - begin);
            const std::size_t room = kMaxLine - std::min(kMaxLine, line.size());
            if (take > room)
                tooLong = true;
            line.append(begin, begin + static_cast<std::ptrdiff_t>(std::min(take, room)));
            m_pos += take;
            if (eol != end) {
                ++m_pos;
                break;
            }
        }
        ++m_number;
        if (m_number == 1 && line.starts_with("\xEF\xBB\xBF"))
            line.erase(0, 3);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    }

    std::size_t number() const { return m_number; }

private:
    bool fill()
    {
        if (m_offset >= m_size)
            return false;
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kStretch, m_size - m_offset));
        if (const std::error_code ec = m_file.readAt(m_offset, std::span<std::uint8_t>(
                                                                   reinterpret_cast<std::uint8_t*>(m_buffer.data()), count)))
            throw PrefixError(base::message(base::Msg::WhereCannotBeRead, {platform::describe(ec)}));
        m_offset += count;
        m_pos = 0;
        m_filled = count;
        return true;
    }

    const platform::File& m_file;
    std::uint64_t m_size;
    std::uint64_t m_offset = 0;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_filled = 0;
    std::size_t m_number;
};

enum class Escaped { ok, unterminated, notUtf8 };

// Whether every backslash of a key's header is half of an escaped separator.
bool onlySeparatorsEscaped(std::string_view header)
{
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (header[i] != '\\')
            continue;
        if (i + 1 >= header.size() || header[i + 1] != '\\')
            return false;
        ++i;
    }
    return true;
}

// Reads Wine's escaped text from `text[i]` up to the unescaped `delimiter`,
// which is consumed. Bytes that are not escaped must be UTF-8 (Wine writes
// only ASCII there; a hand-edited file may hold more).
Escaped readEscaped(std::string_view text, std::size_t& i, char delimiter, std::u16string& out)
{
    while (i < text.size()) {
        const char c = text[i];
        if (c == delimiter) {
            ++i;
            return Escaped::ok;
        }
        if (c != '\\') {
            const std::size_t length = base::utf8SequenceLength(text.substr(i));
            if (length == 0)
                return Escaped::notUtf8;
            char32_t cp = base::decodeUtf8Sequence(text.substr(i), length);
            i += length;
            if (cp >= 0x10000) {
                cp -= 0x10000;
                out += static_cast<char16_t>(0xD800 + (cp >> 10));
                out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            } else {
                out += static_cast<char16_t>(cp);
            }
            continue;
        }
        if (++i >= text.size())
            return Escaped::unterminated;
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
            } else if (static_cast<unsigned char>(e) < 0x80) {
                out += static_cast<char16_t>(static_cast<unsigned char>(e));
            } else {
                --i; // an escaped byte of a multi-byte character: the character
            }
        }
    }
    return Escaped::unterminated;
}

std::u16string upToNul(std::u16string text)
{
    const auto nul = text.find(u'\0');
    if (nul != std::u16string::npos)
        text.resize(nul);
    return text;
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
std::string valueText(const std::string& data, std::string_view valueName, const std::string& where)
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
        if (readEscaped(d, i, '"', text) == Escaped::notUtf8)
            throw PrefixError(where + base::message(base::Msg::ReaderValueNotUtf8, {std::string(valueName)}));
        // Quoted data always ends in a NUL that the file leaves out, so it is
        // never empty: "" of a type that is not text is still refused.
        if (type != kRegSz && type != kRegExpandSz)
            throw base::RegistryTypeError(std::string(valueName));
        return base::utf16ToUtf8(upToNul(text));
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
        return base::utf16ToUtf8(upToNul(text));
    }
    // dword: and anything else Wine may write: never empty, never text.
    throw base::RegistryTypeError(std::string(valueName));
}

// What one pass over the file found for one view of the key.
struct ViewScan {
    std::string keyPath;
    bool keyExists = false;
    bool sectionSeen = false; // the key's own section, read to its end
    std::optional<std::string> data;
};

// Windows paths ignore case; the prefix's folders may not be spelled as the
// registry spells them. Each name is matched exactly first, then ignoring case.
fs::path appendMatching(fs::path base, const std::vector<std::string>& names)
{
    bool matching = true;
    for (const std::string& name : names) {
        fs::path next = base / toPath(name);
        std::error_code ec;
        if (matching && !fs::exists(next, ec)) {
            matching = false;
            for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
                if (equalsIgnoringAsciiCase(fromPath(it->path().filename()), name)) {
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

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

} // namespace

std::optional<WindowsPath> resolveWindowsPath(std::string_view path, std::string* why)
{
    const auto fail = [&](const std::string& reason) -> std::optional<WindowsPath> {
        if (why != nullptr)
            *why = reason;
        return std::nullopt;
    };
    if (!base::isUtf8(path))
        return fail(base::message(base::Msg::WhereNotUtf8));
    // "\\?\C:\x" and the kernel's "\??\C:\x" name the same file as "C:\x".
    if (path.starts_with("\\\\?\\") || path.starts_with("\\??\\")) {
        path.remove_prefix(4);
        if (path.size() >= 4 && equalsIgnoringAsciiCase(path.substr(0, 4), "UNC\\"))
            return fail(base::message(base::Msg::WhereNetworkPath));
    } else if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        return fail(base::message(path.size() >= 3 && (path[2] == '.' || path[2] == '?') ? base::Msg::WhereDevicePath
                                                                                             : base::Msg::WhereNetworkPath));
    }
    WindowsPath out;
    if (path.size() >= 2 && path[1] == ':') {
        if (!std::isalpha(static_cast<unsigned char>(path[0])))
            return fail(base::message(base::Msg::WhereNoDriveBeforeColon));
        out.drive = static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
        path.remove_prefix(2);
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        std::string name(path.substr(start, end - start));
        start = end + 1;
        if (name == ".")
            continue;
        if (name == "..") {
            // The root's parent is the root.
            if (!out.names.empty())
                out.names.pop_back();
            continue;
        }
        while (!name.empty() && (name.back() == '.' || name.back() == ' '))
            name.pop_back();
        if (!name.empty())
            out.names.push_back(std::move(name));
        if (end >= path.size())
            break;
    }
    return out;
}

WinePrefix WinePrefix::current(const std::string& home)
{
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && *prefix != '\0')
        return WinePrefix(prefix);
    return WinePrefix((home.empty() ? platform::homeFolder() : home) + "/.wine");
}

namespace {

platform::File openRegistry(const std::string& file, std::uint64_t& size)
{
    std::error_code ec;
    std::error_code statEc;
    const fs::file_status status = fs::status(toPath(file), statEc);
    if (!statEc && fs::exists(status) && !fs::is_regular_file(status))
        throw PrefixError(base::message(base::Msg::WhereSystemRegNotRegular));
    platform::File registry = platform::File::openRead(file, ec);
    size = ec ? 0 : registry.size(ec);
    if (ec)
        throw PrefixError(base::message(base::Msg::WhereSystemRegWhy, {platform::describe(ec)}));
    if (size > WinePrefix::kMaxRegistryFile)
        throw PrefixError(base::message(base::Msg::WhereSystemRegTooLarge, {base::arg(size)}));
    return registry;
}

} // namespace

bool WinePrefix::registryMentions(std::string_view name) const
{
    return registryMention(name).has_value();
}

std::optional<RegistryStart> WinePrefix::registryMention(std::string_view name) const
{
    std::uint64_t size = 0;
    const platform::File file = openRegistry(registryFile(), size);
    // No more than the file needs: most are far smaller than a stretch.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(size, 1u << 20)) + name.size());
    base::BufferSearch search;
    std::size_t carried = 0; // the end of the last stretch, where the name may begin
    // The lines before the new bytes of this stretch, and where the last began.
    RegistryStart start;
    for (std::uint64_t offset = 0; offset < size;) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(1u << 20, size - offset));
        if (const std::error_code ec = file.readAt(offset, std::span<std::uint8_t>(buffer.data() + carried, count)))
            throw PrefixError(base::message(base::Msg::WhereSystemRegUnreadable, {platform::describe(ec)}));
        const std::size_t filled = carried + count;
        const std::uint8_t* found = search.first(buffer.data(), filled, name);
        // Counts the line ends among the new bytes up to `upTo`.
        const auto countLines = [&](std::size_t upTo) {
            for (std::size_t i = carried; i < upTo; ++i)
                if (buffer[i] == '\n') {
                    ++start.lines;
                    start.offset = offset + (i - carried) + 1;
                }
        };
        if (found != nullptr) {
            // The name holds no line end, so every one before it is counted.
            countLines(std::max(carried, static_cast<std::size_t>(found - buffer.data())));
            return start;
        }
        countLines(filled);
        carried = std::min(filled, name.size() - 1);
        std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(filled - carried),
                  buffer.begin() + static_cast<std::ptrdiff_t>(filled), buffer.begin());
        offset += count;
    }
    return std::nullopt;
}

RegistryRead WinePrefix::machineText(std::string_view keyPath, std::string_view valueName, RegistryStart from) const
{
    std::uint64_t size = 0;
    const platform::File file = openRegistry(registryFile(), size);
    std::vector<ViewScan> views;
    for (const platform::RegistryView view : kViewOrder)
        if (std::string path = keyPathInView(keyPath, view); !path.empty())
            views.push_back({std::move(path), false, false, std::nullopt});

    // Section headers read "[Key\\Path] timestamp"; values '"Name"=data', with
    // hex data continued over lines ending in a backslash.
    LineReader reader(file, size, from);
    std::string line;
    bool tooLong = false;
    ViewScan* in = nullptr;
    while (reader.next(line, tooLong)) {
        // "system.reg line 12: ", in the player's language.
        const auto where = [&reader] {
            return "system.reg " + base::message(base::Msg::ReaderAtLine, {base::arg(reader.number()), ""});
        };
        if (line.empty())
            continue;
        if (line.front() == '[') {
            if (in != nullptr)
                in->sectionSeen = true;
            in = nullptr;
            // The first view that holds the key decides; once its section is
            // read there is nothing more to learn.
            if (!views.empty() && views.front().sectionSeen)
                break;
            std::size_t i = 1;
            std::u16string name;
            if (tooLong || readEscaped(line, i, ']', name) != Escaped::ok)
                continue;
            // Wine writes a key's ASCII name as it is, escaping only the
            // separators; a name spelt with other escapes ("DU\SKMOOR") is
            // none Wine wrote, and one the quick look for the plain name
            // would pass over.
            if (!onlySeparatorsEscaped(std::string_view(line).substr(1, i - 2)))
                continue;
            const std::string key = base::utf16ToUtf8(name);
            for (ViewScan& view : views) {
                if (equalsIgnoringAsciiCase(key, view.keyPath)) {
                    view.keyExists = true;
                    in = &view;
                } else if (key.size() > view.keyPath.size() && key[view.keyPath.size()] == '\\'
                           && equalsIgnoringAsciiCase(std::string_view(key).substr(0, view.keyPath.size()), view.keyPath)) {
                    // Wine writes a key that holds only subkeys as no section of its own.
                    view.keyExists = true;
                }
            }
            continue;
        }
        if (in == nullptr || line.front() != '"')
            continue;
        std::size_t i = 1;
        std::u16string name;
        if (readEscaped(line, i, '"', name) != Escaped::ok || i >= line.size() || line[i] != '=')
            continue;
        if (!equalsIgnoringAsciiCase(base::utf16ToUtf8(name), valueName))
            continue;
        if (tooLong)
            throw PrefixError(where() + base::message(base::Msg::ReaderValueTooLong, {std::string(valueName), base::arg(kMaxLine)}));
        std::string data = line.substr(i + 1);
        while (!data.empty() && data.back() == '\\') {
            data.pop_back();
            if (!reader.next(line, tooLong))
                break;
            if (tooLong || data.size() + line.size() > kMaxLine)
                throw PrefixError(where() + base::message(base::Msg::ReaderValueTooLong, {std::string(valueName), base::arg(kMaxLine)}));
            data.append(line, std::min(line.find_first_not_of(" \t"), line.size()));
        }
        in->data = std::move(data);
    }
    for (const ViewScan& view : views) {
        if (!view.keyExists)
            continue;
        if (!view.data)
            return {RegistryRead::Outcome::noValue, {}};
        return {RegistryRead::Outcome::text, valueText(*view.data, valueName, "system.reg: ")};
    }
    return {};
}

std::optional<std::string> WinePrefix::hostPath(std::string_view windowsPath, std::string* why) const
{
    const std::optional<WindowsPath> resolved = resolveWindowsPath(windowsPath, why);
    if (!resolved)
        return std::nullopt;
    // The drive's link resolved once; the names below it are the game's own.
    const fs::path drive = toPath(m_path) / "dosdevices" / (std::string(1, resolved->drive) + ":");
    std::error_code ec;
    const fs::path driveFolder = fs::canonical(drive, ec);
    return fromPath(appendMatching(ec ? drive : driveFolder, resolved->names));
}

} // namespace discovery
