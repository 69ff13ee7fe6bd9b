// CrossOver: every folder under ~/.cxoffice is a bottle, named as the player
// named it there.

#include "platform/paths.h"
#include "discovery/name.h"
#include "discovery/search.h"
#include "discovery/source.h"

namespace discovery {
namespace {

class CrossOverSource : public InstallationSource {
public:
    void find(Search& search) override
    {
        for (const std::filesystem::path& bottle : search.childFolders(platform::toPath(search.home()) / ".cxoffice"))
            search.tryPrefix(Source::crossOver, "CrossOver: " + cleanName(platform::fromPath(bottle.filename())), bottle);
    }
};

} // namespace

std::unique_ptr<InstallationSource> makeCrossOverSource()
{
    return std::make_unique<CrossOverSource>();
}

} // namespace discovery
