/*
 * Tests for, or makes, a folder that belongs to the effective user and that neither group nor
 * others may write in; makePrivateFolder ends with the test of isPrivateFolder, so a folder found
 * and one just made meet the same rule.
 */
#include "discovery/privatefolder.h"

#include "base/messages.h"
#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace discovery {

bool isPrivateFolder(const std::string& folder)
{
    struct stat st {};
    // lstat sees a link itself, so a link to a folder fails. Mode 0755 passes, 0775 does not.
    return !folder.empty() && ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
           && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<std::string> makePrivateFolder(const std::string& folder)
{
    const auto refuse = [&] { return base::message(base::Msg::ReaderNotOwnFolder, {folder}); };
    if (folder.empty())
        return refuse();
    std::error_code ec;
    const std::filesystem::path path = platform::toPath(folder);
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    // Something already there is no failure yet: the test below judges it.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return refuse();
    if (!isPrivateFolder(folder))
        return refuse();
    return std::nullopt;
}

} // namespace discovery
