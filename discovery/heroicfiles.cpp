// Heroic's GamesConfig/<game>.json, through nlohmann-json, made lenient
// where Heroic's own reader is.

#include "discovery/launcherfiles.h"

#include "base/messages.h"
#include "base/text.h"
#include "discovery/readerbounds.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>

namespace discovery {
namespace {

using base::Msg;
using namespace reader;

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
    // Escapes matter only inside strings and numbers only outside them, so a digit within a path
    // is never taken for a number.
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
            // Takes the whole run of number characters without checking its grammar. 1e999 becomes
            // infinite and is written as 0; a malformed run such as 1-2 has a finite start, is
            // copied as it stands and is left for the parser to refuse.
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

std::vector<HeroicGame> readHeroicGamesConfig(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(lenientJson(text));
    } catch (const nlohmann::json::exception& e) {
        // Callers catch LauncherFileError, so the library's own exception must not leave this
        // function.
        throw LauncherFileError(base::message(Msg::ReaderNotJson, {e.what()}));
    }
    if (!json.is_object())
        throw LauncherFileError(base::message(Msg::ReaderNotJsonObject));
    std::vector<HeroicGame> games;
    for (const auto& [game, settings] : json.items()) {
        if (!settings.is_object())
            continue;
        const auto prefix = settings.find("winePrefix");
        // The string check must come before get_ref, which throws for a value of another type.
        if (prefix == settings.end() || !prefix->is_string() || prefix->get_ref<const std::string&>().empty())
            continue;
        // One oversized name or path refuses the whole file, including games already collected,
        // unlike the entries above, which are merely passed over.
        if (game.size() > kMaxReaderText || prefix->get_ref<const std::string&>().size() > kMaxReaderText)
            throw LauncherFileError(tooLong());
        games.push_back({game, prefix->get<std::string>()});
    }
    return games;
}

} // namespace discovery
