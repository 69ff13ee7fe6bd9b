#pragma once
// What a folder holds, for the backups and leftovers kept beside a savegame.

#include <string>
#include <system_error>
#include <vector>

namespace platform {

// The names (UTF-8, without the folder) of the regular files in `folder`:
// not folders, links, devices or pipes. Unordered. An empty `folder` is the
// current one. A folder that cannot be read gives its error and no names.
std::vector<std::string> regularFilesIn(const std::string& folder, std::error_code& ec);

} // namespace platform
