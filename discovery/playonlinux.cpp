// PlayOnLinux: every folder under its wineprefix folder is a prefix, named
// as the player named it there.

#include "platform/paths.h"
#include "discovery/name.h"
#include "discovery/search.h"
#include "discovery/source.h"

namespace discovery {
namespace {

class PlayOnLinuxSource : public InstallationSource {
public:
    void find(Search& search) override
    {
        for (const std::filesystem::path& prefix : search.childFolders(platform::toPath(search.home()) / ".PlayOnLinux/wineprefix"))
            search.tryPrefix(Source::playOnLinux, "PlayOnLinux: " + cleanName(platform::fromPath(prefix.filename())), prefix);
    }
};

} // namespace

std::unique_ptr<InstallationSource> makePlayOnLinuxSource()
{
    return std::make_unique<PlayOnLinuxSource>();
}

} // namespace discovery
