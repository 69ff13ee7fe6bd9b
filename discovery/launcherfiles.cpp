#include "discovery/launcherfiles.h"

#include "base/messages.h"
#include "base/text.h"
#include "discovery/name.h"

#include <nlohmann/json.hpp>

#ifndef _WIN32
#include <yaml.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

namespace discovery {
namespace {

using base::Msg;

[[noreturn]] void failAt(std::size_t line, const std::string& what)
{
    throw LauncherFileError(base::message(Msg::ReaderAtLine, {base::arg(line), what}));
}

[[noreturn]] void failAt(std::size_t line, Msg what)
{
    failAt(line, base::message(what));
}

std::string tooDeep()
{
    return base::message(Msg::ReaderTooDeep, {base::arg(kMaxReaderDepth)});
}

std::string tooLong()
{
    return base::message(Msg::ReaderTooLong, {base::arg(kMaxReaderText)});
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// ---- KeyValues ----------------------------------------------------------

class VdfReader {
public:
    explicit VdfReader(std::string_view text) : m_text(text) {}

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
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    ++m_pos;
            } else {
                return;
            }
        }
    }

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
                    if (text.size() >= kMaxReaderText)
                        failAt(line, tooLong());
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
                keys.push_back(std::move(key.text));
                readSection(keys);
                keys.pop_back();
            } else if (value.kind == Kind::text) {
                if (++m_count > kMaxReaderValues)
                    failAt(value.line, base::message(Msg::ReaderTooManyValues, {base::arg(kMaxReaderValues)}));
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
    [[noreturn]] void fail(const std::string& what) const
    {
        throw LauncherFileError(base::message(Msg::ReaderAtByte, {base::arg(m_pos), what}));
    }
    [[noreturn]] void fail(Msg what) const { fail(base::message(what)); }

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
        if (m_bytes.size() - m_pos < width)
            fail(Msg::ReaderNumberCutShort);
        std::uint64_t v = 0;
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
            if (type == 0x08 || type == 0x0B) {
                ++m_pos;
                if (!keys.empty())
                    return;
                continue;
            }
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
            case 0x02: add(keys, std::move(key), std::to_string(static_cast<std::uint32_t>(little(4)))); break;
            case 0x03: little(4); break;
            case 0x07: little(8); break;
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

// ---- YAML ----------------------------------------------------------------

#ifndef _WIN32
// Plain values a YAML 1.1 loader reads as something other than text.
bool plainIsNotText(std::string_view v)
{
    static constexpr std::string_view kWords[] = {"~", "null", "Null", "NULL", "true", "True", "TRUE", "false", "False",
                                                  "FALSE", "yes", "Yes", "YES", "no", "No", "NO", "on", "On", "ON",
                                                  "off", "Off", "OFF", ""};
    for (std::string_view w : kWords)
        if (v == w)
            return true;
    std::string_view digits = v;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
        digits.remove_prefix(1);
    return !digits.empty() && digits.find_first_not_of("0123456789_") == std::string_view::npos;
}

// The first document of a YAML text as a tree, read through libyaml's
// events, which tell a plain value from a quoted one and carry the tags.
class YamlDocument {
public:
    explicit YamlDocument(std::string_view text)
    {
        yaml_parser_initialize(&m_parser);
        yaml_parser_set_input_string(&m_parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
        try {
            Event event = next();
            if (event->type == YAML_STREAM_START_EVENT)
                event = next();
            if (event->type == YAML_DOCUMENT_START_EVENT)
                m_root = node(next(), 0);
        } catch (...) {
            yaml_parser_delete(&m_parser);
            throw;
        }
    }
    YamlDocument(const YamlDocument&) = delete;
    YamlDocument& operator=(const YamlDocument&) = delete;
    ~YamlDocument() { yaml_parser_delete(&m_parser); }

    std::vector<KeyedValue> values()
    {
        std::vector<std::string> keys;
        if (m_root)
            walk(*m_root, keys, 0);
        return std::move(m_values);
    }

private:
    struct EventDeleter {
        void operator()(yaml_event_t* e) const
        {
            yaml_event_delete(e);
            delete e;
        }
    };
    using Event = std::unique_ptr<yaml_event_t, EventDeleter>;

    struct Node {
        yaml_event_type_t kind = YAML_SCALAR_EVENT; // scalar, mapping or sequence start
        std::string value;
        bool text = false;
        bool plain = false;
        std::vector<std::pair<std::size_t, std::size_t>> pairs; // a mapping's keys and values
        bool walking = false;                                   // on the walk's path now
        std::size_t line = 0;
    };

    Event next()
    {
        Event event(new yaml_event_t{});
        if (!yaml_parser_parse(&m_parser, event.get())) {
            // libyaml's own words, after ours: they name what it expected.
            std::string problem = m_parser.problem != nullptr ? m_parser.problem : "";
            if (m_parser.context != nullptr)
                problem = std::string(m_parser.context) + ", " + problem;
            failAt(m_parser.problem_mark.line + 1, base::message(Msg::ReaderNotYaml, {problem}));
        }
        return event;
    }

    static std::string_view text(const yaml_char_t* s)
    {
        return s == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(s));
    }

    // A value is text when tagged so ("!" or "!!str"); untagged, a quoted or
    // block value is, and a plain one unless it reads as null, a truth value
    // or a number.
    static bool isText(const yaml_event_t& e)
    {
        const std::string_view tag = text(e.data.scalar.tag);
        if (!tag.empty())
            return tag == "!" || tag == YAML_STR_TAG;
        const std::string_view value(reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length);
        return e.data.scalar.style != YAML_PLAIN_SCALAR_STYLE || !plainIsNotText(value);
    }

    // The node that `event` starts, with all it holds; its index in m_nodes.
    std::size_t node(Event event, std::size_t depth)
    {
        const std::size_t line = event->start_mark.line + 1;
        if (depth > kMaxReaderDepth)
            failAt(line, tooDeep());
        if (++m_count > kMaxReaderValues)
            failAt(line, base::message(Msg::ReaderTooManyValues, {base::arg(kMaxReaderValues)}));
        std::string_view anchor;
        std::size_t index = m_nodes.size();
        switch (event->type) {
        case YAML_ALIAS_EVENT: {
            const auto it = m_anchors.find(std::string(text(event->data.alias.anchor)));
            if (it == m_anchors.end())
                failAt(line, Msg::ReaderAliasOfNothing);
            return it->second;
        }
        case YAML_SCALAR_EVENT: {
            anchor = text(event->data.scalar.anchor);
            if (event->data.scalar.length > kMaxReaderText)
                failAt(line, tooLong());
            Node n;
            n.value.assign(reinterpret_cast<const char*>(event->data.scalar.value), event->data.scalar.length);
            n.text = isText(*event);
            n.plain = event->data.scalar.style == YAML_PLAIN_SCALAR_STYLE && text(event->data.scalar.tag).empty();
            m_nodes.push_back(std::move(n));
            break;
        }
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT: {
            const bool mapping = event->type == YAML_MAPPING_START_EVENT;
            anchor = text(mapping ? event->data.mapping_start.anchor : event->data.sequence_start.anchor);
            m_nodes.push_back(Node{event->type, {}, false, false, {}, false, line});
            if (!anchor.empty())
                m_anchors[std::string(anchor)] = index;
            const yaml_event_type_t end = mapping ? YAML_MAPPING_END_EVENT : YAML_SEQUENCE_END_EVENT;
            for (Event child = next(); child->type != end; child = next()) {
                const std::size_t key = node(std::move(child), depth + 1);
                if (!mapping)
                    continue;
                const std::size_t value = node(next(), depth + 1);
                m_nodes[index].pairs.emplace_back(key, value);
            }
            return index;
        }
        default: failAt(line, Msg::ReaderNotAYamlValue);
        }
        if (!anchor.empty())
            m_anchors[std::string(anchor)] = index;
        return index;
    }

    // `depth` counts every mapping entered, by a key, an alias or a merge
    // ("<<"), so that no file, however its aliases loop, walks deeper.
    void walk(std::size_t index, std::vector<std::string>& keys, std::size_t depth)
    {
        if (m_nodes[index].kind != YAML_MAPPING_START_EVENT)
            return;
        if (depth > kMaxReaderDepth)
            failAt(m_nodes[index].line, tooDeep());
        // A mapping merged or aliased into itself ("game: &g {<<: *g}")
        // would be walked for ever.
        if (m_nodes[index].walking)
            failAt(m_nodes[index].line, Msg::ReaderHoldsItself);
        m_nodes[index].walking = true;
        // Keys of its own first, then those merged in with "<<", which
        // give way to them.
        for (const bool merged : {false, true}) {
            for (const auto& [key, value] : m_nodes[index].pairs) {
                if (++m_visited > kMaxReaderValues)
                    failAt(m_nodes[index].line, base::message(Msg::ReaderTooManyValues, {base::arg(kMaxReaderValues)}));
                const Node& k = m_nodes[key];
                const bool merge = k.kind == YAML_SCALAR_EVENT && k.plain && k.value == "<<";
                if (merge != merged)
                    continue;
                if (merge) {
                    walk(value, keys, depth + 1);
                    continue;
                }
                if (k.kind != YAML_SCALAR_EVENT)
                    continue;
                keys.push_back(k.value);
                const Node& v = m_nodes[value];
                if (v.kind == YAML_MAPPING_START_EVENT)
                    walk(value, keys, depth + 1);
                else if (v.kind == YAML_SCALAR_EVENT && v.text)
                    m_values.push_back({keys, v.value});
                keys.pop_back();
            }
        }
        m_nodes[index].walking = false;
    }

    yaml_parser_t m_parser{};
    std::vector<Node> m_nodes;
    std::map<std::string, std::size_t> m_anchors;
    std::optional<std::size_t> m_root;
    std::vector<KeyedValue> m_values;
    std::size_t m_count = 0;
    std::size_t m_visited = 0;
};
#endif

// ---- JSON ----------------------------------------------------------------

// The text with what a strict JSON reader refuses but Heroic's takes made
// harmless: a lone surrogate escape becomes U+FFFD, a number past a double's
// range becomes 0. Neither can be a prefix's path.
std::string lenientJson(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    const auto surrogateAt = [&](std::size_t i, bool high) {
        if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u')
            return false;
        unsigned v = 0;
        for (std::size_t k = i + 2; k < i + 6; ++k) {
            const int d = base::hexDigit(text[k]);
            if (d < 0)
                return false;
            v = v * 16 + static_cast<unsigned>(d);
        }
        return high ? (v >= 0xD800 && v <= 0xDBFF) : (v >= 0xDC00 && v <= 0xDFFF);
    };
    bool inString = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (inString) {
            if (c == '"') {
                inString = false;
            } else if (c == '\\' && i + 1 < text.size() && text[i + 1] != 'u') {
                out.append(text.substr(i, 2));
                i += 2;
                continue;
            } else if (surrogateAt(i, true)) {
                if (surrogateAt(i + 6, false)) {
                    out.append(text.substr(i, 12));
                    i += 12;
                } else {
                    out += "\\uFFFD";
                    i += 6;
                }
                continue;
            } else if (surrogateAt(i, false)) {
                out += "\\uFFFD";
                i += 6;
                continue;
            }
            out += c;
            ++i;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t end = i + 1;
            while (end < text.size() && std::string_view("0123456789+-.eE").find(text[end]) != std::string_view::npos)
                ++end;
            const std::string number(text.substr(i, end - i));
            const double value = std::strtod(number.c_str(), nullptr);
            out += std::isfinite(value) ? number : std::string("0");
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace

std::vector<KeyedValue> readVdf(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    return VdfReader(text).read();
}

std::vector<KeyedValue> readBinaryVdf(std::string_view bytes)
{
    return BinaryVdfReader(bytes).read();
}

std::vector<SteamShortcut> readSteamShortcuts(std::string_view bytes)
{
    // "shortcuts" { "0" { "appid" N "AppName" "..." ... } "1" { ... } }
    std::vector<SteamShortcut> shortcuts;
    std::map<std::string, std::pair<std::optional<std::uint32_t>, std::string>> entries;
    std::vector<std::string> order;
    for (const KeyedValue& v : readBinaryVdf(bytes)) {
        if (v.keys.size() != 3 || !base::equalsIgnoringAsciiCase(v.keys[0], "shortcuts"))
            continue;
        auto [it, added] = entries.try_emplace(v.keys[1]);
        if (added)
            order.push_back(v.keys[1]);
        if (base::equalsIgnoringAsciiCase(v.keys[2], "appid")) {
            char* end = nullptr;
            const unsigned long long id = std::strtoull(v.value.c_str(), &end, 10);
            if (!v.value.empty() && *end == '\0' && id <= 0xFFFFFFFFull)
                it->second.first = static_cast<std::uint32_t>(id);
        } else if (base::equalsIgnoringAsciiCase(v.keys[2], "AppName")) {
            it->second.second = v.value;
        }
    }
    for (const std::string& key : order) {
        const auto& [id, name] = entries[key];
        if (id && !name.empty())
            shortcuts.push_back({*id, name});
    }
    return shortcuts;
}

#ifndef _WIN32
std::vector<KeyedValue> readYamlMappings(std::string_view text)
{
    return YamlDocument(text).values();
}
#endif

std::vector<HeroicGame> readHeroicGamesConfig(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(lenientJson(text));
    } catch (const nlohmann::json::exception& e) {
        throw LauncherFileError(base::message(Msg::ReaderNotJson, {e.what()}));
    }
    if (!json.is_object())
        throw LauncherFileError(base::message(Msg::ReaderNotJsonObject));
    std::vector<HeroicGame> games;
    for (const auto& [game, settings] : json.items()) {
        if (!settings.is_object())
            continue;
        const auto prefix = settings.find("winePrefix");
        if (prefix == settings.end() || !prefix->is_string() || prefix->get_ref<const std::string&>().empty())
            continue;
        if (game.size() > kMaxReaderText || prefix->get_ref<const std::string&>().size() > kMaxReaderText)
            throw LauncherFileError(tooLong());
        games.push_back({game, prefix->get<std::string>()});
    }
    return games;
}

const std::string* findValue(const std::vector<KeyedValue>& values, const std::vector<std::string_view>& keys)
{
    for (const KeyedValue& v : values) {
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

} // namespace discovery
