#pragma once
// A source of installations: one launcher, or the registry. Each yields the
// places it knows, named as the player knows them, through the search's
// tryPrefix or addInstallation, and notes every place it looked at that gave
// nothing with the reason, so that a player sees why it yielded none.
//
// A new launcher is a file of its own that defines its source, its maker
// declared below and called where discoverInstallations lists the sources.

#include <memory>

namespace discovery {

class Search;

class InstallationSource {
public:
    virtual ~InstallationSource() = default;
    virtual void find(Search& search) = 0;
};

#ifdef _WIN32
std::unique_ptr<InstallationSource> makeRegistrySource(); // registry.cpp
#else
std::unique_ptr<InstallationSource> makeCurrentPrefixSource(); // currentprefix.cpp
std::unique_ptr<InstallationSource> makeSteamSource();         // steam.cpp
std::unique_ptr<InstallationSource> makeLutrisSource();        // lutris.cpp
std::unique_ptr<InstallationSource> makeHeroicSource();        // heroic.cpp
std::unique_ptr<InstallationSource> makeBottlesSource();       // bottles.cpp
std::unique_ptr<InstallationSource> makePlayOnLinuxSource();   // playonlinux.cpp
std::unique_ptr<InstallationSource> makeCrossOverSource();     // crossover.cpp
#endif

} // namespace discovery
