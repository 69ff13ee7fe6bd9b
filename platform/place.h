#pragma once
// Putting a new file in the place of an old one, in the best way the system
// and the file system offer, and saying which way that was.

#include <functional>
#include <string>
#include <system_error>

namespace platform {

enum class PlacedBy {
    exchange,   // the two names swapped: the old file now bears the new one's name
    keepingOld, // Windows' replace: the old file now bears the spare name
    rename,     // a plain rename: the old file is gone
};

struct Placement {
    PlacedBy way = PlacedBy::rename;
    // The name the old file bears now; empty after a plain rename.
    std::string aside;
};

// Puts `from` in the place of `to`, which exists, in one step, keeping the
// old file under a name where the system can: by exchanging the two names
// (Linux), else under `spare`, which must not exist (Windows' replace). Where
// it can do neither, `beforeRename` is called, and only if it gives no error
// is `from` renamed over `to`; its error is returned otherwise. Without
// `beforeRename` no plain rename is made, and function_not_supported given.
// On an error nothing has moved, except where Windows' replace could not
// put the old file back: then it bears `spare`, as `placed` says.
std::error_code placeFile(const std::string& from, const std::string& to, const std::string& spare,
                          const std::function<std::error_code()>& beforeRename, Placement& placed);

} // namespace platform
