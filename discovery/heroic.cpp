// Heroic: each game's settings file names its prefix; beside them the
// folders under ~/Games/Heroic/Prefixes, where Heroic puts new prefixes
// unless told otherwise.

#include "base/messages.h"
#include "platform/paths.h"
#include "discovery/launcherfiles.h"
#include "discovery/name.h"
#include "discovery/search.h"
#include "discovery/source.h"

namespace discovery {
namespace {

namespace fs = std::filesystem;

using platform::fromPath;
using platform::toPath;

// Settings files are read first, then the default folders are scanned, so a prefix named in a file
// is tried under that file's label before the scan can meet it.
class HeroicSource : public InstallationSource {
public:
    void find(Search& search) override
    {
        const fs::path h = toPath(search.home());
        // The second folder is where the Flatpak build of Heroic keeps the same files.
        for (const fs::path& dir : {h / ".config/heroic/GamesConfig",
                                    h / ".var/app/com.heroicgameslauncher.hgl/config/heroic/GamesConfig"}) {
            for (const fs::path& file : search.filesEndingIn(dir, ".json")) {
                const std::optional<std::string> text = search.settingsFile(file);
                if (!text)
                    continue;
                std::vector<HeroicGame> games;
                try {
                    games = readHeroicGamesConfig(*text);
                } catch (const LauncherFileError& e) {
                    search.cannotRead(file, e.what());
                    continue;
                }
                // Taken after a successful read, so the note below is only for a file that was
                // readable but gave no prefix; an unreadable one has already left the loop through
                // cannotRead.
                const bool named = !games.empty();
                for (const HeroicGame& g : games) {
                    // A path ending in a slash has an empty filename: "/p/Duskmoor" gives
                    // "Duskmoor", while "/p/Duskmoor/" gives "" and the label falls back to the
                    // game's key in the file.
                    const std::string name = fromPath(toPath(g.winePrefix).filename());
                    search.tryPrefix(Source::heroic, "Heroic: " + cleanName(name.empty() ? g.game : name),
                                     search.expandHome(g.winePrefix));
                }
                if (!named)
                    search.note(search.tilde(fromPath(file)), base::message(base::Msg::WhereNoWinePrefix));
            }
        }
        // Where Heroic puts new prefixes unless told otherwise.
        const auto notDefault = [](const fs::path& p) { return p.filename() != "default"; };
        for (const fs::path& prefix : search.childFolders(h / "Games/Heroic/Prefixes", notDefault))
            search.tryPrefix(Source::heroic, "Heroic: " + cleanName(fromPath(prefix.filename())), prefix);
        std::error_code ec;
        // "default" holds prefixes rather than being one, so its children are tried here and the
        // scan above passes it over. With the error code a missing folder gives false instead of
        // throwing.
        if (fs::is_directory(h / "Games/Heroic/Prefixes/default", ec))
            for (const fs::path& prefix : search.childFolders(h / "Games/Heroic/Prefixes/default"))
                search.tryPrefix(Source::heroic, "Heroic: " + cleanName(fromPath(prefix.filename())), prefix);
    }
};

} // namespace

std::unique_ptr<InstallationSource> makeHeroicSource()
{
    return std::make_unique<HeroicSource>();
}

} // namespace discovery
