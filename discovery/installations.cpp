/*
 * Runs the platform's sources over one shared Search to build the list of installations, and holds
 * the helpers that work on their results. Savegame listings are sorted newest first, and
 * startFolder depends on that order, since it compares installations by their first savegame. The
 * VirtualStore helper only computes a path and does not check that it exists.
 */
#include "discovery/installations.h"

#include "base/messages.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "discovery/search.h"
#include "discovery/source.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

namespace discovery {
namespace {

namespace fs = std::filesystem;

using platform::fromPath;
using platform::toPath;

#ifdef _WIN32
// File times count from the file clock's own epoch, so they are moved to the system clock, and to
// its resolution, before becoming a time_t.
std::time_t timeOf(fs::file_time_type t)
{
    return std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(t)));
}
#endif

} // namespace

const char* sourceName(Source source)
{
    switch (source) {
    case Source::registry: return "registry";
    case Source::virtualStore: return "virtualstore";
    case Source::steam: return "steam";
    case Source::lutris: return "lutris";
    case Source::heroic: return "heroic";
    case Source::bottles: return "bottles";
    case Source::playOnLinux: return "playonlinux";
    case Source::crossOver: return "crossover";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new source lacks a name.
    return "unknown";
}

Discovery discoverInstallations(const DiscoveryOptions& options)
{
    // Each source adds to this one object in turn, so the array's order decides which source comes
    // first; finish then hands over what was gathered.
    Search search(options);
    // In the order a place is found in when two sources know it.
    const std::unique_ptr<InstallationSource> sources[] = {
#ifdef _WIN32
        makeRegistrySource(),
#else
        makeCurrentPrefixSource(),
        makeSteamSource(),
        makeLutrisSource(),
        makeHeroicSource(),
        makeBottlesSource(),
        makePlayOnLinuxSource(),
        makeCrossOverSource(),
#endif
    };
    for (const std::unique_ptr<InstallationSource>& source : sources)
        source->find(search);
    return search.finish();
}

std::vector<SavegameFile> savegamesIn(const std::string& folder, std::string* problem)
{
    std::vector<SavegameFile> files;
    std::error_code ec;
    // A folder that cannot be opened sets ec instead of throwing; the loop is then skipped and the
    // reason is reported below.
    fs::directory_iterator it(toPath(folder), ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        // Counts the savegames accepted so far, not the directory's entries. After the break ec is
        // still clear, so this message is not overwritten below.
        if (files.size() >= kMaxEntries) {
            if (problem != nullptr)
                *problem = base::message(base::Msg::WhereTooManySavegames, {base::arg(kMaxEntries)});
            break;
        }
        const std::string name = fromPath(it->path().filename());
        if (!endsWithIgnoringCase(name, ".sav"))
            continue;
        SavegameFile file;
        file.path = fromPath(it->path());
        file.name = name;
#ifndef _WIN32
        // Kind, size and time from one look at the file.
        struct stat st {};
        // stat follows symbolic links, so a link to a regular file counts, with its target's size
        // and time. A file that vanished since the listing is skipped.
        if (::stat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        file.size = static_cast<std::uint64_t>(st.st_size);
        file.modified = st.st_mtim.tv_sec;
#else
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc))
            continue;
        file.size = it->file_size(fileEc);
        const fs::file_time_type time = it->last_write_time(fileEc);
        file.modified = fileEc ? 0 : timeOf(time);
#endif
        files.push_back(std::move(file));
    }
    // An error part way through the listing also ends here: the savegames read before it are still
    // sorted and returned along with the problem.
    if (ec && problem != nullptr)
        *problem = platform::describe(ec);
    // The name settles equal times, so the result does not depend on the order in which the
    // directory lists its files.
    std::sort(files.begin(), files.end(), [](const SavegameFile& a, const SavegameFile& b) {
        return a.modified != b.modified ? a.modified > b.modified : a.name < b.name;
    });
    return files;
}

std::optional<std::string> virtualStoreTwin(const std::string& localAppData, const std::string& windowsPath)
{
    // The length is tested before the indexing. "C:\Games" and "c:/Games" pass; "\\server\share"
    // and the drive-relative "C:Games" do not.
    if (localAppData.empty() || windowsPath.size() < 3 || windowsPath[1] != ':'
        || !((windowsPath[0] >= 'A' && windowsPath[0] <= 'Z') || (windowsPath[0] >= 'a' && windowsPath[0] <= 'z'))
        || (windowsPath[2] != '\\' && windowsPath[2] != '/'))
        return std::nullopt;
    // Drops the drive, colon and first separator: "C:/Games/X" leaves "Games/X", then "Games\X".
    // With a localAppData of "D:\Local\" the result is "D:\Local\VirtualStore\Games\X".
    std::string rest = windowsPath.substr(3);
    std::replace(rest.begin(), rest.end(), '/', '\\');
    std::string base = localAppData;
    while (!base.empty() && (base.back() == '\\' || base.back() == '/'))
        base.pop_back();
    return base + "\\VirtualStore\\" + rest;
}

std::optional<std::string> startFolder(const std::vector<Installation>& installations, const std::string& lastLoadedFolder)
{
    // The first registry entry counts; its installPath is what ties a VirtualStore entry to it.
    const Installation* registry = nullptr;
    for (const Installation& inst : installations)
        if (inst.source == Source::registry) {
            registry = &inst;
            break;
        }
    if (registry != nullptr) {
        // The game reads the copies Windows made for it, not the install folder's.
        for (const Installation& inst : installations)
            if (inst.source == Source::virtualStore && inst.installPath == registry->installPath && !inst.savegames.empty())
                return inst.saveFolder;
        if (!registry->savegames.empty())
            return registry->saveFolder;
    }
    const Installation* newest = nullptr;
    // The strict comparison keeps the earlier installation when two are equally new.
    for (const Installation& inst : installations)
        if (!inst.savegames.empty() && (newest == nullptr || inst.newest() > newest->newest()))
            newest = &inst;
    if (newest != nullptr)
        return newest->saveFolder;
    // From here on no installation has savegames, so an empty save folder is still a better start
    // than none.
    if (registry != nullptr)
        return registry->saveFolder;
    if (!installations.empty())
        return installations.front().saveFolder;
    std::error_code ec;
    // Consulted only when nothing was found. A folder that cannot be checked counts as gone.
    if (!lastLoadedFolder.empty() && fs::is_directory(toPath(lastLoadedFolder), ec))
        return lastLoadedFolder;
    return std::nullopt;
}

} // namespace discovery
