#include "platform/folder.h"

#include "platform/paths.h"

#include <filesystem>

namespace platform {

std::vector<std::string> regularFilesIn(const std::string& folder, std::error_code& ec)
{
    namespace fs = std::filesystem;
    ec.clear();
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : toPath(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        // A link itself is not taken: pruning must not follow one out of the
        // folder or delete a link the player made.
        std::error_code statusError;
        if (it->symlink_status(statusError).type() == fs::file_type::regular && !statusError)
            names.push_back(fromPath(it->path().filename()));
    }
    if (ec)
        names.clear();
    return names;
}

} // namespace platform
