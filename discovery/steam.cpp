// Steam: its folders and the libraries its libraryfolders.vdf lists, a
// prefix for each game under a library's compatdata, named by the game's
// appmanifest, else by the shortcuts its users added.

#include "base/messages.h"
#include "base/text.h"
#include "platform/paths.h"
#include "discovery/launcherfiles.h"
#include "discovery/name.h"
#include "discovery/search.h"
#include "discovery/source.h"

#include <algorithm>
#include <map>
#include <set>

namespace discovery {
namespace {

namespace fs = std::filesystem;

using platform::fromPath;
using platform::toPath;

class SteamSource : public InstallationSource {
public:
    void find(Search& search) override
    {
        const fs::path h = toPath(search.home());
        std::vector<fs::path> roots;
        std::vector<fs::path> libraries;
        std::map<std::string, bool> seenRoots;
        const auto addLibrary = [&](const fs::path& library) {
            if (seenRoots.emplace(identityOf(library), true).second)
                libraries.push_back(library);
        };
        for (const fs::path& root : {h / ".local/share/Steam", h / ".steam/steam", h / ".steam/root",
                                     h / ".var/app/com.valvesoftware.Steam/.local/share/Steam"}) {
            std::error_code ec;
            if (const std::optional<std::string> why = whyNoFolder(root)) {
                search.note(search.tilde(fromPath(root)), *why);
                continue;
            }
            const std::size_t before = libraries.size();
            addLibrary(root);
            if (libraries.size() == before) {
                search.note(search.tilde(fromPath(root)), base::message(base::Msg::WhereSameSteam));
                continue;
            }
            roots.push_back(root);
            fs::path vdf = root / "steamapps/libraryfolders.vdf";
            if (!fs::exists(vdf, ec) && fs::exists(root / "config/libraryfolders.vdf", ec))
                vdf = root / "config/libraryfolders.vdf";
            const std::optional<std::string> text = search.settingsFile(vdf);
            if (!text)
                continue;
            try {
                for (const KeyedValue& v : readVdf(*text)) {
                    if (v.keys.empty() || !base::equalsIgnoringAsciiCase(v.keys[0], "libraryfolders"))
                        continue;
                    // Older files list "1" "/path"; newer ones "1" { "path" "/path" ... }.
                    const bool old = v.keys.size() == 2 && !v.keys[1].empty()
                                     && std::all_of(v.keys[1].begin(), v.keys[1].end(), [](char c) { return c >= '0' && c <= '9'; });
                    const bool current = v.keys.size() == 3 && base::equalsIgnoringAsciiCase(v.keys[2], "path");
                    if ((old || current) && !v.value.empty()) {
                        // A relative library lies in this Steam's folder, not in ours.
                        const fs::path library = toPath(v.value);
                        addLibrary(library.is_relative() ? root / library : library);
                    }
                }
            } catch (const LauncherFileError& e) {
                search.cannotRead(vdf, e.what());
            }
        }
        struct Prefix {
            fs::path folder;
            std::string id;
            std::string name;
        };
        std::vector<Prefix> prefixes;
        const std::map<std::string, std::string> shortcuts = shortcutNames(search, roots);
        for (const fs::path& library : libraries) {
            const auto numbered = [](const fs::path& p) {
                const std::string name = fromPath(p.filename());
                return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
            };
            for (const fs::path& game : search.childFolders(library / "steamapps/compatdata", numbered)) {
                const std::string id = fromPath(game.filename());
                std::string name = gameName(search, library, libraries, id);
                if (const auto shortcut = shortcuts.find(id); name.empty() && shortcut != shortcuts.end())
                    name = shortcut->second;
                prefixes.push_back({game, id, std::move(name)});
            }
        }
        // Named as the player knows the game, by its number where nothing
        // names it, and by both where two share a name.
        std::map<std::string, int> named;
        for (const Prefix& p : prefixes)
            ++named[p.name];
        for (const Prefix& p : prefixes) {
            std::string label = "Steam " + p.id;
            if (!p.name.empty())
                label = "Steam: " + p.name + (named[p.name] > 1 ? " (" + p.id + ")" : "");
            search.tryPrefix(Source::steam, label, p.folder / "pfx");
        }
    }

private:
    // The name in a library's appmanifest_<id>.acf, the library holding the
    // prefix first; empty where none names the game. A manifest that is
    // missing is no news (games added to Steam have none); one that cannot
    // be read is noted.
    std::string gameName(Search& search, const fs::path& library, const std::vector<fs::path>& libraries,
                         const std::string& id)
    {
        std::vector<fs::path> order{library};
        for (const fs::path& other : libraries)
            if (other != library)
                order.push_back(other);
        for (const fs::path& lib : order) {
            const std::string file = "appmanifest_" + id + ".acf";
            if (!manifestsIn(lib).contains(file))
                continue;
            const fs::path manifest = lib / "steamapps" / file;
            const std::optional<std::string> text = search.settingsFile(manifest);
            if (!text)
                continue;
            try {
                const std::vector<KeyedValue> values = readVdf(*text);
                if (const std::string* name = findValue(values, {"AppState", "name"}))
                    if (std::string shown = cleanName(*name); !shown.empty())
                        return shown;
            } catch (const LauncherFileError& e) {
                search.cannotRead(manifest, e.what());
            }
        }
        return {};
    }

    // The names of the appmanifest files of a library, listed once: a look
    // for each game's would cost a call for every prefix.
    const std::set<std::string>& manifestsIn(const fs::path& library)
    {
        const auto [it, added] = m_manifests.try_emplace(fromPath(library));
        if (added) {
            std::error_code ec;
            fs::directory_iterator entry(library / "steamapps", ec);
            for (const fs::directory_iterator end; !ec && entry != end && it->second.size() < kMaxEntries;
                 entry.increment(ec)) {
                std::string name = fromPath(entry->path().filename());
                if (name.starts_with("appmanifest_"))
                    it->second.insert(std::move(name));
            }
        }
        return it->second;
    }

    // The games added to Steam by its users (userdata/<user>/config/
    // shortcuts.vdf), by the number that names their prefix; the first
    // user's name where two differ.
    static std::map<std::string, std::string> shortcutNames(Search& search, const std::vector<fs::path>& roots)
    {
        std::map<std::string, std::string> names;
        for (const fs::path& root : roots) {
            std::error_code ec;
            if (!fs::is_directory(root / "userdata", ec))
                continue;
            for (const fs::path& user : search.childFolders(root / "userdata")) {
                const fs::path file = user / "config/shortcuts.vdf";
                if (!fs::exists(file, ec))
                    continue;
                const std::optional<std::string> bytes = search.settingsFile(file);
                if (!bytes)
                    continue;
                try {
                    for (const SteamShortcut& s : readSteamShortcuts(*bytes))
                        if (std::string shown = cleanName(s.name); !shown.empty())
                            names.emplace(std::to_string(s.appId), std::move(shown));
                } catch (const LauncherFileError& e) {
                    search.cannotRead(file, e.what());
                }
            }
        }
        return names;
    }

    std::map<std::string, std::set<std::string>> m_manifests;
};

} // namespace

std::unique_ptr<InstallationSource> makeSteamSource()
{
    return std::make_unique<SteamSource>();
}

} // namespace discovery
