// Lutris: each game's YAML file names its prefix; the game is named as Lutris
// shows it, from Lutris's database. Beside them the folders under ~/Games,
// where Lutris puts new prefixes unless told otherwise.

#include "base/messages.h"
#include "platform/paths.h"
#include "discovery/launcherfiles.h"
#include "discovery/lutrisdatabase.h"
#include "discovery/name.h"
#include "discovery/search.h"
#include "discovery/source.h"

#include <algorithm>
#include <map>

namespace discovery {
namespace {

namespace fs = std::filesystem;

using platform::fromPath;
using platform::toPath;

// "duskmoor-1699999999" -> "Duskmoor": Lutris names a game's file by its
// slug and the time it was made.
std::string nameFromSlug(std::string stem)
{
    const std::size_t dash = stem.rfind('-');
    if (dash != std::string::npos && dash + 1 < stem.size()
        && std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(dash) + 1, stem.end(),
                       [](char c) { return c >= '0' && c <= '9'; }))
        stem.resize(dash);
    bool start = true;
    for (char& c : stem) {
        if (c == '-' || c == '_') {
            c = ' ';
            start = true;
        } else {
            if (start && c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            start = false;
        }
    }
    return stem;
}

// The names Lutris shows, by the stem of each game's file, from its
// database; none where it is missing, and where it cannot be read, noted,
// the games' own files name them.
std::map<std::string, std::string> lutrisNames(Search& search)
{
    std::map<std::string, std::string> names;
    const fs::path h = toPath(search.home());
    for (const fs::path& file : {h / ".local/share/lutris/pga.db", h / ".var/app/net.lutris.Lutris/data/lutris/pga.db"}) {
        std::error_code ec;
        if (!fs::is_regular_file(file, ec))
            continue;
        try {
            for (const LutrisGame& game : readLutrisDatabase(fromPath(file)))
                if (std::string shown = cleanName(game.name); !shown.empty() && !game.configPath.empty())
                    names.emplace(game.configPath, std::move(shown));
        } catch (const LauncherFileError& e) {
            search.cannotRead(file, e.what());
        }
    }
    return names;
}

class LutrisSource : public InstallationSource {
public:
    void find(Search& search) override
    {
        const fs::path h = toPath(search.home());
        const std::map<std::string, std::string> named = lutrisNames(search);
        for (const fs::path& dir : {h / ".config/lutris/games", h / ".local/share/lutris/games",
                                    h / ".var/app/net.lutris.Lutris/config/lutris/games"}) {
            for (const fs::path& file : search.filesEndingIn(dir, ".yml")) {
                const std::optional<std::string> text = search.settingsFile(file);
                if (!text)
                    continue;
                std::vector<KeyedValue> values;
                try {
                    values = readYamlMappings(*text);
                } catch (const LauncherFileError& e) {
                    search.cannotRead(file, e.what());
                    continue;
                }
                const std::string* prefix = findValue(values, {"game", "prefix"});
                if (prefix == nullptr || prefix->empty()) {
                    search.note(search.tilde(fromPath(file)), base::message(base::Msg::WhereNoGamePrefix));
                    continue;
                }
                // The game's name as Lutris shows it: from its database, else
                // from the file, else the one the file's name is made from.
                const std::string* name = findValue(values, {"name"});
                std::string shown;
                if (const auto it = named.find(fromPath(file.stem())); it != named.end())
                    shown = it->second;
                else if (name != nullptr)
                    shown = cleanName(*name);
                if (shown.empty())
                    shown = cleanName(nameFromSlug(fromPath(file.stem())));
                search.tryPrefix(Source::lutris, "Lutris: " + shown, search.expandHome(*prefix));
            }
        }
        // Where Lutris puts new prefixes unless told otherwise.
        const auto notHeroic = [](const fs::path& p) { return p.filename() != "Heroic"; };
        for (const fs::path& prefix : search.childFolders(h / "Games", notHeroic))
            search.tryPrefix(Source::lutris, "Lutris: " + cleanName(fromPath(prefix.filename())), prefix);
    }
};

} // namespace

std::unique_ptr<InstallationSource> makeLutrisSource()
{
    return std::make_unique<LutrisSource>();
}

} // namespace discovery
