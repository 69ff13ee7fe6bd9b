// Windows: the install folder the machine's registry key names, and the
// copies Windows keeps under VirtualStore for a game that wrote where it
// had not the right to (its folder's twin, and its own copy of the key).

#include "base/errors.h"
#include "base/messages.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "discovery/gamekey.h"
#include "discovery/installfolder.h"
#include "discovery/search.h"
#include "discovery/source.h"

namespace discovery {
namespace {

// Asks the machine's key first and the per-user copy second, both through fromKey. The order
// matters: Search keeps a save folder under the first label that reaches it and only notes the
// later ones.
class RegistrySource : public InstallationSource {
public:
    void find(Search& search) override
    {
        const std::string localAppData =
            search.options().localAppData.empty() ? platform::localAppDataFolder() : search.options().localAppData;
        fromKey(search, "HKEY_LOCAL_MACHINE\\" + std::string(kGameKey), Source::registry, [] { return readInstallPath(); },
                localAppData);
        // Windows' per-user copy of the key, for a game that wrote there
        // without the right to.
        const auto readStore = [] {
            // The first view that holds the value wins, and an empty value counts as held, so it
            // ends the loop too.
            for (const platform::RegistryView view : kViewOrder) {
                const std::string key = keyPathInView(kGameKey, view);
                if (key.empty())
                    continue;
                if (std::optional<std::string> text =
                        platform::readUserRegistryText("Software\\Classes\\VirtualStore\\MACHINE\\" + key, kInstallValue))
                    return text;
            }
            return std::optional<std::string>();
        };
        fromKey(search, "HKEY_CURRENT_USER\\Software\\Classes\\VirtualStore\\MACHINE\\" + std::string(kGameKey),
                Source::virtualStore, readStore, localAppData);
    }

private:
    // `read` returns nothing for no key, an empty string for a key without a usable value, or
    // throws base::Error; each of these ends in a note. Otherwise both the folder named and its
    // twin under VirtualStore are offered to the search.
    template <typename Read>
    static void fromKey(Search& search, const std::string& place, Source source, Read read, const std::string& localAppData)
    {
        std::optional<std::string> install;
        try {
            install = read();
        } catch (const base::Error& e) {
            // Only trouble with the machine's key becomes the search's registry error; trouble
            // with the per-user copy is just noted.
            if (source == Source::registry)
                search.setRegistryError(e.what());
            search.note(place, e.what());
            return;
        }
        if (!install) {
            search.note(place, base::message(base::Msg::WhereNoKey));
            return;
        }
        if (install->empty()) {
            search.note(place, base::message(base::Msg::WhereKeyNoValue));
            return;
        }
        Installation inst;
        inst.source = source;
        inst.label = source == Source::registry ? "Registry" : "Registry (VirtualStore)";
        inst.installPath = *install;
        inst.saveFolder = saveFolderOf(*install);
        // Copied because the next line moves `inst` away, while the twin is still to be worked out
        // from this path.
        const std::string saveFolder = inst.saveFolder;
        search.addInstallation(std::move(inst), place);
        // Looked for even when the folder itself was turned down above: the twin is a folder of
        // its own and may exist without it.
        const std::optional<std::string> twin = virtualStoreTwin(localAppData, saveFolder);
        if (!twin) {
            // Two reasons for having no twin: the local data folder is unknown, or the save
            // folder's path has no drive letter to replace.
            search.note("VirtualStore", localAppData.empty() ? base::message(base::Msg::WhereNoLocalAppData)
                                                             : base::message(base::Msg::WhereNoDriveLetter, {saveFolder}));
            return;
        }
        Installation store;
        store.source = Source::virtualStore;
        store.label = "VirtualStore";
        store.installPath = *install;
        store.saveFolder = *twin;
        // The twin's path is also the place noted; addInstallation checks that the folder exists.
        search.addInstallation(std::move(store), *twin);
    }
};

} // namespace

std::unique_ptr<InstallationSource> makeRegistrySource()
{
    return std::make_unique<RegistrySource>();
}

} // namespace discovery
