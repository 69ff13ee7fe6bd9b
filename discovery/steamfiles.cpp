// Steam's KeyValues, as text (libraryfolders.vdf, appmanifest_<id>.acf)
// and binary (shortcuts.vdf): readers of our own, since no library of the
// system reads them.

#include "discovery/launcherfiles.h"

#include "base/messages.h"
#include "base/text.h"
#include "discovery/name.h"
#include "discovery/readerbounds.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>

namespace discovery {
namespace {

using base::Msg;
using namespace reader;

// ---- KeyValues ----------------------------------------------------------

class VdfReader {
public:
    explicit VdfReader(std::string_view text) : m_text(text) {}

    // An empty key path is what marks the top level for readSection. The values are moved out, so
    // one reader serves one call.
    std::vector<KeyedValue> read()
    {
        std::vector<std::string> keys;
        readSection(keys);
        return std::move(m_values);
    }

private:
    enum class Kind { text, open, close, end };

    struct Token {
        Kind kind;
        std::string text;
        // The line where the token begins, so that an error in a text running over several lines
        // points at its start.
        std::size_t line;
    };

    void skipSpaceAndComments()
    {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
            } else if (isBlank(c)) {
                ++m_pos;
            } else if (m_text.substr(m_pos, 2) == "//") {
                // Stops on the line end without taking it, so that the branch above counts it.
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    ++m_pos;
            } else {
                return;
            }
        }
    }

    // Gives the next token, or Kind::end again and again once the text is used up. Platform
    // conditions are passed over here, so readSection never sees them.
    Token next()
    {
        for (;;) {
            skipSpaceAndComments();
            if (m_pos >= m_text.size())
                return {Kind::end, {}, m_line};
            const char c = m_text[m_pos];
            if (c == '{' || c == '}') {
                ++m_pos;
                return {c == '{' ? Kind::open : Kind::close, {}, m_line};
            }
            if (c == '[') {
                // A platform condition such as [$WIN32] applies to the pair
                // before it; the pairs are read whatever it says.
                const std::size_t close = m_text.find(']', m_pos);
                if (close == std::string_view::npos)
                    failAt(m_line, Msg::ReaderUnclosedCondition);
                m_pos = close + 1;
                continue;
            }
            const std::size_t line = m_line;
            std::string text;
            if (c == '"') {
                ++m_pos;
                for (;;) {
                    if (m_pos >= m_text.size())
                        failAt(line, Msg::ReaderUnclosedQuote);
                    // Checked before each character is added, so a text that never closes stops at
                    // the limit instead of growing with the file.
                    if (text.size() >= kMaxReaderText)
                        failAt(line, tooLong());
                    const char d = m_text[m_pos++];
                    if (d == '"')
                        break;
                    if (d == '\n')
                        ++m_line;
                    // \n and \t become a line end and a tab; any other escaped character stands
                    // for itself, so "C:\\Games" gives C:\Games and \" does not end the text. A
                    // backslash that is the last byte is kept, and the next turn fails for want of
                    // a closing quote.
                    if (d == '\\' && m_pos < m_text.size()) {
                        const char e = m_text[m_pos++];
                        text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                        continue;
                    }
                    text += d;
                }
                return {Kind::text, std::move(text), line};
            }
            // The first character is known to be no blank, brace or quote, so at least one is
            // taken and the reader moves on. Within such a text "//" and '[' are ordinary
            // characters.
            while (m_pos < m_text.size() && !isBlank(m_text[m_pos]) && m_text[m_pos] != '{' && m_text[m_pos] != '}'
                   && m_text[m_pos] != '"') {
                if (text.size() >= kMaxReaderText)
                    failAt(line, tooLong());
                text += m_text[m_pos++];
            }
            return {Kind::text, std::move(text), line};
        }
    }

    // Reads pairs up to the '}' that closes the section, or the end at the top.
    void readSection(std::vector<std::string>& keys)
    {
        // The number of keys is the depth of nesting; the limit keeps a file of endless '{' from
        // exhausting the stack.
        if (keys.size() > kMaxReaderDepth)
            failAt(m_line, tooDeep());
        for (;;) {
            Token key = next();
            if (key.kind == Kind::end) {
                if (!keys.empty())
                    failAt(key.line, Msg::ReaderMissingClose);
                return;
            }
            if (key.kind == Kind::close) {
                if (keys.empty())
                    failAt(key.line, Msg::ReaderCloseWithoutOpen);
                return;
            }
            if (key.kind == Kind::open)
                failAt(key.line, Msg::ReaderOpenForKey);
            Token value = next();
            if (value.kind == Kind::open) {
                // The key is on the path only while its section is read; taking it off again
                // leaves `keys` naming this section for the pairs that follow.
                keys.push_back(std::move(key.text));
                readSection(keys);
                keys.pop_back();
            } else if (value.kind == Kind::text) {
                // One count for the whole text, not one for each section.
                if (++m_count > kMaxReaderValues)
                    failAt(value.line, base::message(Msg::ReaderTooManyValues, {base::arg(kMaxReaderValues)}));
                // Each value carries its full path: "AppState" { "name" "X" } is kept as the keys
                // AppState, name with the value X. `keys` is copied because later pairs of the
                // section still need it.
                std::vector<std::string> path = keys;
                path.push_back(std::move(key.text));
                m_values.push_back({std::move(path), std::move(value.text)});
            } else {
                failAt(value.line, base::message(Msg::ReaderKeyWithoutValue, {cleanName(key.text)}));
            }
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_line = 1;
    std::size_t m_count = 0;
    std::vector<KeyedValue> m_values;
};

// ---- binary KeyValues ---------------------------------------------------

class BinaryVdfReader {
public:
    explicit BinaryVdfReader(std::string_view bytes) : m_bytes(bytes) {}

    std::vector<KeyedValue> read()
    {
        std::vector<std::string> keys;
        readSection(keys);
        return std::move(m_values);
    }

private:
    // The message names m_pos, so a caller that has read past the trouble must set it back first.
    [[noreturn]] void fail(const std::string& what) const
    {
        throw LauncherFileError(base::message(Msg::ReaderAtByte, {base::arg(m_pos), what}));
    }
    [[noreturn]] void fail(Msg what) const { fail(base::message(what)); }

    // Takes the bytes up to the next NUL and steps over the NUL; an empty text is allowed.
    std::string text()
    {
        const std::size_t end = m_bytes.find('\0', m_pos);
        if (end == std::string_view::npos)
            fail(Msg::ReaderTextWithoutNul);
        if (end - m_pos > kMaxReaderText)
            fail(tooLong());
        std::string t(m_bytes.substr(m_pos, end - m_pos));
        m_pos = end + 1;
        return t;
    }

    std::uint64_t little(std::size_t width)
    {
        // m_pos never passes the end of the bytes, so the subtraction cannot wrap.
        if (m_bytes.size() - m_pos < width)
            fail(Msg::ReaderNumberCutShort);
        std::uint64_t v = 0;
        // The lowest byte comes first in the file, so the loop starts from the last: 78 56 34 12
        // gives 0x12345678.
        for (std::size_t i = width; i-- > 0;)
            v = v << 8 | static_cast<unsigned char>(m_bytes[m_pos + i]);
        m_pos += width;
        return v;
    }

    // Reads entries up to the 0x08 that ends the section, or the end of the
    // file at the top, where Steam writes one more 0x08.
    void readSection(std::vector<std::string>& keys)
    {
        if (keys.size() > kMaxReaderDepth)
            fail(tooDeep());
        while (m_pos < m_bytes.size()) {
            const auto type = static_cast<unsigned char>(m_bytes[m_pos]);
            // Either byte ends a section. At the top there is none to end, so it is stepped over
            // and reading goes on.
            if (type == 0x08 || type == 0x0B) {
                ++m_pos;
                if (!keys.empty())
                    return;
                continue;
            }
            // Sections and numbers that are not kept count here too, where VdfReader counts only
            // pairs.
            if (++m_count > kMaxReaderValues)
                fail(base::message(Msg::ReaderTooManyValues, {base::arg(kMaxReaderValues)}));
            const std::size_t at = m_pos++;
            std::string key = text();
            switch (type) {
            case 0x00:
                keys.push_back(std::move(key));
                readSection(keys);
                keys.pop_back();
                break;
            case 0x01: add(keys, std::move(key), text()); break;
            // Written unsigned, since the number must match the folder name of the prefix: 01 00
            // 00 80 gives 2147483649, not a negative number.
            case 0x02: add(keys, std::move(key), std::to_string(static_cast<std::uint32_t>(little(4)))); break;
            // Numbers of these two types are not kept, but their bytes must be taken for the next
            // entry to be found.
            case 0x03: little(4); break;
            case 0x07: little(8); break;
            // The length of an unknown type's data is unknown too, so nothing after it could be
            // read. The error points at the type byte.
            default: m_pos = at; fail(base::message(Msg::ReaderUnknownType, {base::arg(type)}));
            }
        }
        if (!keys.empty())
            fail(Msg::ReaderSectionWithoutEnd);
    }

    void add(const std::vector<std::string>& keys, std::string key, std::string value)
    {
        std::vector<std::string> path = keys;
        path.push_back(std::move(key));
        m_values.push_back({std::move(path), std::move(value)});
    }

    std::string_view m_bytes;
    std::size_t m_pos = 0;
    std::size_t m_count = 0;
    std::vector<KeyedValue> m_values;
};

} // namespace

std::vector<KeyedValue> readVdf(std::string_view text)
{
    // Left in place, the byte order mark would be read as an unquoted first key, and every key and
    // value after it would change places.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    return VdfReader(text).read();
}

std::vector<KeyedValue> readBinaryVdf(std::string_view bytes)
{
    return BinaryVdfReader(bytes).read();
}

// Gathers the flat values back into one record for each entry, whatever order its fields come in.
// A LauncherFileError from the reader passes through to the caller.
std::vector<SteamShortcut> readSteamShortcuts(std::string_view bytes)
{
    // "shortcuts" { "0" { "appid" N "AppName" "..." ... } "1" { ... } }
    std::vector<SteamShortcut> shortcuts;
    std::map<std::string, std::pair<std::optional<std::uint32_t>, std::string>> entries;
    // The map sorts its keys as text, "10" before "2"; this keeps the order of the file, which
    // decides whose name a caller keeps when two entries share a number.
    std::vector<std::string> order;
    for (const KeyedValue& v : readBinaryVdf(bytes)) {
        // Deeper values, such as a list inside an entry, have more than three keys and are passed
        // over.
        if (v.keys.size() != 3 || !base::equalsIgnoringAsciiCase(v.keys[0], "shortcuts"))
            continue;
        auto [it, added] = entries.try_emplace(v.keys[1]);
        if (added)
            order.push_back(v.keys[1]);
        if (base::equalsIgnoringAsciiCase(v.keys[2], "appid")) {
            char* end = nullptr;
            const unsigned long long id = std::strtoull(v.value.c_str(), &end, 10);
            // The id may have been stored as text, so all of it must be digits that fit 32 bits:
            // "12a" stops early, and "-1" wraps to a number far too large. A refused value leaves
            // the id unset.
            if (!v.value.empty() && *end == '\0' && id <= 0xFFFFFFFFull)
                it->second.first = static_cast<std::uint32_t>(id);
        } else if (base::equalsIgnoringAsciiCase(v.keys[2], "AppName")) {
            it->second.second = v.value;
        }
    }
    for (const std::string& key : order) {
        const auto& [id, name] = entries[key];
        // An id of 0 counts as given; only an entry without an id or with no name is dropped.
        if (id && !name.empty())
            shortcuts.push_back({*id, name});
    }
    return shortcuts;
}

} // namespace discovery
