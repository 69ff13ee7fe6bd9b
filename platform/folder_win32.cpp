#include "platform/folder.h"

#include "platform/win32support.h"

#include "platform/win32.h"

namespace platform {

std::vector<std::string> regularFilesIn(const std::string& folder, std::error_code& ec)
{
    std::vector<std::string> names;
    std::string pattern = folder.empty() ? std::string(".") : folder;
    // "C:" is the current folder of drive C, not its root.
    if (pattern.back() != '\\' && pattern.back() != '/' && pattern.back() != ':')
        pattern += '\\';
    pattern += '*';
    // The C runtime's folder listing stops at 260 characters; FindFirstFileExW
    // takes the long form of the path.
    const std::wstring wide = widenPath(pattern, ec);
    if (ec)
        return names;
    WIN32_FIND_DATAW found;
    const HANDLE h = ::FindFirstFileExW(wide.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES)
            ec = win32Error(error);
        return names;
    }
    do {
        // Links are not taken: pruning must not follow one out of the folder
        // or delete a link the player made. Other reparse points (a cloud
        // drive's files) are files like any other.
        const bool isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
            && (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && !isLink)
            names.push_back(wideToUtf8(found.cFileName));
    } while (::FindNextFileW(h, &found));
    const DWORD error = ::GetLastError();
    ::FindClose(h);
    if (error != ERROR_NO_MORE_FILES) {
        ec = win32Error(error);
        names.clear();
    }
    return names;
}

} // namespace platform
