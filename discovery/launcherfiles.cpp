#include "discovery/launcherfiles.h"

#include "base/text.h"

// The readers themselves live beside the launchers that need them:
// steamfiles.cpp, yamlfiles.cpp (Lutris, Bottles), heroicfiles.cpp.

namespace discovery {

const std::string* findValue(const std::vector<KeyedValue>& values, const std::vector<std::string_view>& keys)
{
    for (const KeyedValue& v : values) {
        if (v.keys.size() != keys.size())
            continue;
        bool same = true;
        for (std::size_t k = 0; same && k < keys.size(); ++k)
            same = base::equalsIgnoringAsciiCase(v.keys[k], keys[k]);
        if (same)
            return &v.value;
    }
    return nullptr;
}

} // namespace discovery
