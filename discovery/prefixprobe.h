#pragma once
// Looking in a Wine prefix for the game: the prefix's system.reg asked for
// the game's key (or what it said last time, from the cache of prefixes),
// its install folder turned into a path of this system. Linux only.

#include "discovery/installations.h"
#include "discovery/prefixcache.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace discovery {

class Search;

class PrefixProbe {
public:
    explicit PrefixProbe(std::string cacheFile);

    // Keeps the installation the prefix names in `search` under `label`, or
    // notes why there is none; a prefix probed already is noted as such.
    void probe(Search& search, Source source, const std::string& label, std::filesystem::path prefix);

    // What the prefixes said, kept for the next run; the reason where it
    // cannot be.
    std::optional<std::string> saveCache() const { return m_cache.save(); }

private:
    std::map<std::string, std::string> m_prefixes; // label by the prefix's identity
    PrefixCache m_cache;
};

} // namespace discovery
