// The current Wine prefix ($WINEPREFIX, else ~/.wine): the registry a
// Windows program started from this shell would read.

#include "platform/paths.h"
#include "discovery/search.h"
#include "discovery/source.h"
#include "discovery/wineprefix.h"

namespace discovery {
namespace {

class CurrentPrefixSource : public InstallationSource {
public:
    void find(Search& search) override
    {
        const std::string& given = search.options().currentPrefix;
        const std::string current = given.empty() ? WinePrefix::current(search.home()).path() : given;
        search.tryPrefix(Source::registry, "Wine (" + search.tilde(current) + ")", platform::toPath(current));
    }
};

} // namespace

std::unique_ptr<InstallationSource> makeCurrentPrefixSource()
{
    return std::make_unique<CurrentPrefixSource>();
}

} // namespace discovery
