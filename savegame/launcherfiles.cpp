/*
 * Turns two launcher text formats into the same flat list of values, each carrying its full key
 * path, which findValue then searches. The KeyValues side is a tokenizer feeding a recursive
 * section reader, whose key stack is the path so far. The YAML side goes line by line and keeps a
 * stack of open parents ordered by indentation, plus a marker for deeper lines to pass over. Both
 * bound the nesting and throw at the first thing they cannot read, so a failed read returns no
 * partial list.
 */
#include "savegame/launcherfiles.h"

#include "base/text.h"

#include <cstdint>

namespace savegame {
namespace {

// In both readers 64 enclosing keys pass and a 65th fails. In readSection this bounds the
// recursion, so deeply nested input cannot exhaust the call stack.
constexpr std::size_t kMaxDepth = 64;

[[noreturn]] void failAt(std::size_t line, const std::string& what)
{
    throw LauncherFileError("line " + std::to_string(line) + ": " + what);
}

// Compares characters directly, so the locale plays no part and bytes above 0x7F, negative where
// char is signed, are simply not blank.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// ---- KeyValues ----------------------------------------------------------

class VdfReader {
public:
    // Keeps a view, so the text must outlive the reader; the values handed out are copies and do
    // not depend on it.
    explicit VdfReader(std::string_view text) : m_text(text) {}

    // Good for one call per reader: afterwards the position is at the end and m_values has been
    // moved out.
    std::vector<KeyedValue> read()
    {
        std::vector<std::string> keys;
        readSection(keys);
        return std::move(m_values);
    }

private:
    enum class Kind { text, open, close, end };

    // The text is filled for Kind::text alone. The line is where the token starts, so an error
    // about a long quoted text points at its opening quote.
    struct Token {
        Kind kind;
        std::string text;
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
                // Stops on the newline, not behind it, so that the outer loop counts the line.
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    ++m_pos;
            } else {
                return;
            }
        }
    }

    // Yields one token per call and Kind::end again and again once the text is used up. Quoted and
    // bare words both come out as Kind::text, so the section reader cannot tell them apart.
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
                    failAt(m_line, "unclosed '['");
                m_pos = close + 1;
                continue;
            }
            const std::size_t line = m_line;
            std::string text;
            if (c == '"') {
                ++m_pos;
                for (;;) {
                    if (m_pos >= m_text.size())
                        failAt(line, "unterminated quoted text");
                    const char d = m_text[m_pos++];
                    if (d == '"')
                        break;
                    if (d == '\n')
                        ++m_line;
                    if (d == '\\' && m_pos < m_text.size()) {
                        const char e = m_text[m_pos++];
                        text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                        continue;
                    }
                    text += d;
                }
                return {Kind::text, std::move(text), line};
            }
            // A bare word takes at least one character, since blanks, braces and quotes were
            // handled above; without that the reader would not advance. A // inside the word stays
            // part of it.
            while (m_pos < m_text.size() && !isBlank(m_text[m_pos]) && m_text[m_pos] != '{' && m_text[m_pos] != '}'
                   && m_text[m_pos] != '"')
                text += m_text[m_pos++];
            return {Kind::text, std::move(text), line};
        }
    }

    // Reads pairs up to the '}' that closes the section, or the end at the top.
    void readSection(std::vector<std::string>& keys)
    {
        if (keys.size() > kMaxDepth)
            failAt(m_line, "sections nested too deep");
        for (;;) {
            Token key = next();
            // Running out of text is fine only at the top level, where no section is open; the
            // same empty stack makes a '}' an error below.
            if (key.kind == Kind::end) {
                if (!keys.empty())
                    failAt(key.line, "missing '}'");
                return;
            }
            if (key.kind == Kind::close) {
                if (keys.empty())
                    failAt(key.line, "'}' without '{'");
                return;
            }
            if (key.kind == Kind::open)
                failAt(key.line, "'{' where a key belongs");
            Token value = next();
            if (value.kind == Kind::open) {
                // The key is on the stack just while its section is read, so the pairs after the
                // closing brace get the outer path again.
                keys.push_back(std::move(key.text));
                readSection(keys);
                keys.pop_back();
            } else if (value.kind == Kind::text) {
                // Copies the stack because the following pairs of this section still need it.
                // Repeated keys are all kept, in file order.
                std::vector<std::string> path = keys;
                path.push_back(std::move(key.text));
                m_values.push_back({std::move(path), std::move(value.text)});
            } else {
                failAt(value.line, "key '" + key.text + "' has no value");
            }
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_line = 1;
    std::vector<KeyedValue> m_values;
};

// ---- YAML ---------------------------------------------------------------

// A quoted scalar starting at text[i] (the quote); i ends after it.
std::string readQuoted(std::string_view text, std::size_t& i, std::size_t line)
{
    const char quote = text[i++];
    std::string out;
    for (;;) {
        if (i >= text.size())
            failAt(line, "unterminated quoted text");
        const char c = text[i++];
        if (quote == '\'') {
            // Single quotes know no backslash escapes; a doubled quote is the one special case, so
            // 'it''s' gives it's.
            if (c == '\'') {
                if (i < text.size() && text[i] == '\'') {
                    out += '\'';
                    ++i;
                    continue;
                }
                return out;
            }
            out += c;
            continue;
        }
        if (c == '"')
            return out;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i >= text.size())
            failAt(line, "unterminated quoted text");
        const char e = text[i++];
        int digits = 0;
        switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '0': out += '\0'; break;
        case 'x': digits = 2; break;
        case 'u': digits = 4; break;
        case 'U': digits = 8; break;
        default: out += e;
        }
        // Builds the number from exactly the digits the escape calls for: \xe9 gives 14 * 16 + 9 =
        // 233, written as UTF-8. Eight digits just fill the 32 bits, so nothing overflows.
        if (digits > 0) {
            std::uint32_t cp = 0;
            for (int k = 0; k < digits; ++k) {
                if (i >= text.size() || base::hexDigit(text[i]) < 0)
                    failAt(line, "bad escape in quoted text");
                cp = cp * 16 + static_cast<std::uint32_t>(base::hexDigit(text[i++]));
            }
            // A lone surrogate or a number past Unicode is no character.
            const bool character = cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
            base::appendUtf8(out, character ? static_cast<char32_t>(cp) : U'\uFFFD');
        }
    }
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A plain scalar ends before a comment: '#' after a blank.
std::string_view withoutComment(std::string_view s)
{
    // The blank matters: a#b stays whole, while "a #b" is cut to "a " and the caller trims the
    // rest.
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t'))
            return s.substr(0, i);
    return s;
}

// A key whose mapping is still open. The indents on the stack rise strictly from bottom to top,
// which is what makes the path correct.
struct Parent {
    std::size_t indent;
    std::string key;
};

} // namespace

std::vector<KeyedValue> readVdf(std::string_view text)
{
    return VdfReader(text).read();
}

std::vector<KeyedValue> readYamlMappings(std::string_view text)
{
    std::vector<KeyedValue> values;
    std::vector<Parent> parents;
    // Lines more indented than this belong to something passed over.
    std::size_t skipDeeperThan = SIZE_MAX;
    std::size_t lastKeyIndent = SIZE_MAX;
    std::size_t lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Without a final newline, eol becomes the text's size and pos ends one past it, which
        // ends the loop.
        const std::size_t eol = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::string_view content = trimmed(line);
        if (content.empty() || content.front() == '#')
            continue;
        std::size_t indent = 0;
        while (indent < line.size() && line[indent] == ' ')
            ++indent;
        // Comes before the tab check and the key parsing, so passed-over lines may hold anything.
        // The first line back at this indent or left of it ends the skipping.
        if (skipDeeperThan != SIZE_MAX && indent > skipDeeperThan)
            continue;
        skipDeeperThan = SIZE_MAX;
        // In range, because the line holds a non-blank character and the count of spaces stops
        // there at the latest.
        if (line[indent] == '\t')
            failAt(lineNumber, "a tab in the indentation");
        // A document marker closes all open mappings; the values of every document land in the
        // same list.
        if (indent == 0 && (content == "---" || content == "..." || content.starts_with("--- "))) {
            parents.clear();
            lastKeyIndent = SIZE_MAX;
            continue;
        }
        if (content == "-" || content.starts_with("- ")) {
            // A sequence item and all that belongs to it.
            while (!parents.empty() && parents.back().indent > indent)
                parents.pop_back();
            // A list may stand at the same indent as its key, so only lines deeper than the dash
            // are skipped and the next key there is read normally.
            skipDeeperThan = indent;
            continue;
        }
        std::string key;
        std::size_t i = indent;
        if (line[i] == '"' || line[i] == '\'') {
            key = readQuoted(line, i, lineNumber);
            if (i >= line.size() || line[i] != ':')
                failAt(lineNumber, "expected ':' after the key");
            ++i;
        } else {
            std::size_t colon = i;
            // A colon ends the key only before a space or at the line's end: "a:b: c" gives the
            // key a:b and the value c.
            while (colon < line.size() && !(line[colon] == ':' && (colon + 1 == line.size() || line[colon + 1] == ' ')))
                ++colon;
            if (colon >= line.size()) {
                // The continuation of a plain text over several lines.
                if (lastKeyIndent != SIZE_MAX && indent > lastKeyIndent)
                    continue;
                failAt(lineNumber, "expected 'key: value'");
            }
            key = std::string(trimmed(line.substr(i, colon - i)));
            i = colon + 1;
        }
        // Equal indents are dropped too, since a sibling is no parent: with a: at 0 and b: at 2, a
        // line c: 1 at 2 gets the path a, c.
        while (!parents.empty() && parents.back().indent >= indent)
            parents.pop_back();
        if (parents.size() > kMaxDepth)
            failAt(lineNumber, "mappings nested too deep");
        lastKeyIndent = indent;
        std::string_view rest = trimmed(line.substr(std::min(i, line.size())));
        std::vector<std::string> keys;
        for (const Parent& p : parents)
            keys.push_back(p.key);
        keys.push_back(key);
        // A key with nothing behind it opens a mapping and adds no value itself, unlike an
        // explicit null, which adds an empty one.
        if (rest.empty() || rest.front() == '#') {
            parents.push_back({indent, std::move(key)});
            continue;
        }
        if (rest.front() == '|' || rest.front() == '>' || rest.front() == '[' || rest.front() == '{'
            || rest.front() == '&' || rest.front() == '*' || rest.front() == '!') {
            // Block text, flow collections, anchors and tags: not what is looked for.
            skipDeeperThan = indent;
            continue;
        }
        std::string value;
        if (rest.front() == '"' || rest.front() == '\'') {
            std::size_t k = 0;
            value = readQuoted(rest, k, lineNumber);
            const std::string_view after = trimmed(rest.substr(k));
            if (!after.empty() && after.front() != '#')
                failAt(lineNumber, "text after the quoted value");
        } else {
            value = std::string(trimmed(withoutComment(rest)));
            // Only plain text counts as null; a quoted "null" took the branch above and stays
            // text.
            if (value == "~" || value == "null" || value == "Null" || value == "NULL")
                value.clear();
        }
        values.push_back({std::move(keys), std::move(value)});
    }
    return values;
}

// The first match in file order wins when keys repeat. The pointer leads into `values` and is good
// only while that vector lives unchanged.
const std::string* findValue(const std::vector<KeyedValue>& values, const std::vector<std::string_view>& keys)
{
    for (const KeyedValue& v : values) {
        // A shorter or longer path is no match, and the check keeps the index below within both
        // lists.
        if (v.keys.size() != keys.size())
            continue;
        bool same = true;
        for (std::size_t k = 0; same && k < keys.size(); ++k)
            same = base::equalsIgnoringAsciiCase(v.keys[k], keys[k]);
        if (same)
            return &v.value;
    }
    return nullptr;
}

} // namespace savegame
