/*
 * Tries exchange, replace and plain rename in that order, going on only when a way is not
 * supported; other errors end the attempt. `placed` is set before each try, then corrected if it
 * fails.
 */
#include "platform/place.h"

#include "platform/files.h"

namespace platform {

std::error_code placeFile(const std::string& from, const std::string& to, const std::string& spare,
                          const std::function<std::error_code()>& beforeRename, Placement& placed)
{
    placed = {PlacedBy::exchange, from};
    std::error_code ec = exchangeFiles(from, to);
    if (ec != std::errc::function_not_supported) {
        if (ec)
            placed.aside.clear(); // an exchange that failed moved nothing
        return ec;
    }
    placed = {PlacedBy::keepingOld, spare};
    ec = replaceKeepingOld(from, to, spare);
    if (ec != std::errc::function_not_supported) {
        if (ec) {
            // Windows' replace that failed may still have moved the old file.
            std::error_code lookError;
            (void)idOf(spare, lookError);
            // No file found under `spare` is taken to mean that the old one was not moved.
            if (lookError)
                placed.aside.clear();
        }
        return ec;
    }
    placed = {PlacedBy::rename, {}};
    // ec still holds function_not_supported here.
    if (!beforeRename)
        return ec;
    if (const std::error_code refused = beforeRename())
        return refused;
    return replaceFile(from, to);
}

} // namespace platform
