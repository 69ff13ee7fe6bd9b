// The YAML of Lutris and Bottles, read through libyaml's events.

#include "discovery/launcherfiles.h"

#include "base/messages.h"
#include "discovery/readerbounds.h"

#include <yaml.h>

#include <map>
#include <memory>
#include <optional>

namespace discovery {
namespace {

using base::Msg;
using namespace reader;

// ---- YAML ----------------------------------------------------------------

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

} // namespace

std::vector<KeyedValue> readYamlMappings(std::string_view text)
{
    return YamlDocument(text).values();
}

} // namespace discovery
