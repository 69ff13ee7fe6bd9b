#include "discovery/launcherfiles.h"

#include "base/text.h"

#include <nlohmann/json.hpp>

#ifndef _WIN32
#include <yaml.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace discovery {
namespace {

constexpr std::size_t kMaxDepth = 64;

[[noreturn]] void failAt(std::size_t line, const std::string& what)
{
    throw LauncherFileError("line " + std::to_string(line) + ": " + what);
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
                keys.push_back(std::move(key.text));
                readSection(keys);
                keys.pop_back();
            } else if (value.kind == Kind::text) {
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

class YamlDocument {
public:
    explicit YamlDocument(std::string_view text)
    {
        yaml_parser_initialize(&m_parser);
        yaml_parser_set_input_string(&m_parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
        if (!yaml_parser_load(&m_parser, &m_document)) {
            const std::string problem = m_parser.problem != nullptr ? m_parser.problem : "not YAML";
            const std::size_t line = m_parser.problem_mark.line + 1;
            yaml_parser_delete(&m_parser);
            failAt(line, problem);
        }
    }
    YamlDocument(const YamlDocument&) = delete;
    YamlDocument& operator=(const YamlDocument&) = delete;
    ~YamlDocument()
    {
        yaml_document_delete(&m_document);
        yaml_parser_delete(&m_parser);
    }

    std::vector<KeyedValue> values()
    {
        std::vector<std::string> keys;
        if (yaml_node_t* root = yaml_document_get_root_node(&m_document))
            walk(root, keys);
        return std::move(m_values);
    }

private:
    // Aliases may point at one mapping many times over; a file of a few
    // kilobytes has a few hundred values.
    static constexpr std::size_t kMaxValues = 100000;

    void walk(yaml_node_t* node, std::vector<std::string>& keys)
    {
        if (node->type != YAML_MAPPING_NODE)
            return;
        if (keys.size() > kMaxDepth)
            failAt(node->start_mark.line + 1, "mappings nested too deep");
        for (yaml_node_pair_t* pair = node->data.mapping.pairs.start; pair < node->data.mapping.pairs.top; ++pair) {
            yaml_node_t* key = yaml_document_get_node(&m_document, pair->key);
            yaml_node_t* value = yaml_document_get_node(&m_document, pair->value);
            if (key == nullptr || value == nullptr || key->type != YAML_SCALAR_NODE)
                continue;
            if (++m_visited > kMaxValues)
                failAt(node->start_mark.line + 1, "more than " + std::to_string(kMaxValues) + " values");
            keys.emplace_back(reinterpret_cast<const char*>(key->data.scalar.value), key->data.scalar.length);
            if (value->type == YAML_MAPPING_NODE) {
                walk(value, keys);
            } else if (value->type == YAML_SCALAR_NODE) {
                const std::string_view text(reinterpret_cast<const char*>(value->data.scalar.value), value->data.scalar.length);
                if (value->data.scalar.style != YAML_PLAIN_SCALAR_STYLE || !plainIsNotText(text))
                    m_values.push_back({keys, std::string(text)});
            }
            keys.pop_back();
        }
    }

    yaml_parser_t m_parser{};
    yaml_document_t m_document{};
    std::vector<KeyedValue> m_values;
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
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(lenientJson(text), nullptr, false);
    if (json.is_discarded())
        throw LauncherFileError("not JSON");
    if (!json.is_object())
        throw LauncherFileError("not a JSON object");
    std::vector<HeroicGame> games;
    for (const auto& [game, settings] : json.items()) {
        if (!settings.is_object())
            continue;
        const auto prefix = settings.find("winePrefix");
        if (prefix == settings.end() || !prefix->is_string() || prefix->get_ref<const std::string&>().empty())
            continue;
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
