// Bottles: every bottle is a prefix, named as its bottle.yml names it.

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

// A bottle's name from its bottle.yml, else its folder's.
std::string bottleName(Search& search, const fs::path& bottle)
{
    std::string problem;
    if (const std::optional<std::string> text = readSmallFile(bottle / "bottle.yml", kMaxSettingsFile, problem)) {
        try {
            const std::vector<KeyedValue> values = readYamlMappings(*text);
            if (const std::string* name = findValue(values, {"Name"}); name != nullptr && !name->empty())
                return *name;
        } catch (const LauncherFileError& e) {
            // The folder's name serves as well; the file is named for the
            // player who wonders why.
            search.cannotRead(bottle / "bottle.yml", e.what());
        }
    }
    return fromPath(bottle.filename());
}

class BottlesSource : public InstallationSource {
public:
    void find(Search& search) override
    {
        const fs::path h = toPath(search.home());
        for (const fs::path& root : {h / ".local/share/bottles/bottles", h / ".var/app/com.usebottles.bottles/data/bottles/bottles"})
            for (const fs::path& bottle : search.childFolders(root))
                search.tryPrefix(Source::bottles, "Bottles: " + cleanName(bottleName(search, bottle)), bottle);
    }
};

} // namespace

std::unique_ptr<InstallationSource> makeBottlesSource()
{
    return std::make_unique<BottlesSource>();
}

} // namespace discovery
