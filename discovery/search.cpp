/*
 * Holds what the sources share during one search: the notes on places looked at, the installations
 * found, and the checks on folders and files. A source lists candidates with childFolders or
 * filesEndingIn and hands a prefix to tryPrefix, whose probe comes back through note or
 * addInstallation. m_folders maps each accepted save folder's identity to its label, so a folder
 * reached in two ways is listed once. finish comes last, as it moves the results out.
 */
#include "discovery/search.h"

#include "base/messages.h"
#include "base/text.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/system.h"

#ifndef _WIN32
#include "discovery/prefixprobe.h"

#include <sys/stat.h>

#include <cerrno>
#endif

#include <algorithm>
#include <cstdlib>
#include <span>

namespace discovery {

namespace fs = std::filesystem;

using platform::fromPath;
using platform::toPath;

// The sizes are compared first, as the subtraction would wrap round for a text shorter than `end`.
bool endsWithIgnoringCase(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && base::equalsIgnoringAsciiCase(text.substr(text.size() - end.size()), end);
}

// Device and inode, as in "2049:131", are the same for each link to and spelling of a path. Where
// stat fails, or on Windows, the resolved path stands in.
std::string identityOf(const fs::path& path)
{
#ifndef _WIN32
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
#endif
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(path, ec);
    return fromPath(ec ? path : canonical);
}

// Nothing means that `path` is a folder, links followed, and only then is `identity` set. It has
// the form identityOf gives, so the two can be compared.
std::optional<std::string> whyNoFolder(const fs::path& path, std::string* identity)
{
#ifndef _WIN32
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            return base::message(base::Msg::WhereNotAFolder);
        if (identity != nullptr)
            *identity = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
        return std::nullopt;
    }
    // ENOTDIR means that a parent in the path is a plain file, which counts as missing. Other
    // errors, such as a refused permission, are given in the system's words.
    if (errno != ENOENT && errno != ENOTDIR)
        return platform::describe(std::error_code(errno, std::generic_category()));
    // stat follows links and lstat does not, so a link found here is one whose target is missing.
    struct stat link {};
    return base::message(::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) ? base::Msg::WhereLinkNowhere
                                                                                      : base::Msg::WhereDoesNotExist);
#else
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
        return platform::describe(ec);
    if (!fs::exists(status)) {
        std::error_code linkEc;
        return base::message(fs::is_symlink(fs::symlink_status(path, linkEc)) ? base::Msg::WhereLinkNowhere
                                                                              : base::Msg::WhereDoesNotExist);
    }
    if (!fs::is_directory(status))
        return base::message(base::Msg::WhereNotAFolder);
    if (identity != nullptr)
        *identity = identityOf(path);
    return std::nullopt;
#endif
}

Search::Search(const DiscoveryOptions& options) : m_options(options)
{
#ifndef _WIN32
    m_probe = std::make_unique<PrefixProbe>(cacheFile());
#endif
}

// Defined here, where PrefixProbe is a complete type, as destroying the pointer to it requires.
Search::~Search() = default;

void Search::note(const std::string& place, const std::string& outcome, bool found)
{
    m_found.looked.push_back({place, outcome, found});
}

void Search::addInstallation(Installation inst, const std::string& place)
{
    const fs::path folder = toPath(inst.saveFolder);
    std::string key;
    if (const std::optional<std::string> why = whyNoFolder(folder, &key)) {
        note(place, base::message(base::Msg::WhereSaveFolderWhy, {inst.saveFolder, *why}));
        return;
    }
    if (const auto seen = m_folders.find(key); seen != m_folders.end()) {
        note(place, base::message(base::Msg::WhereSaveFolderSeen, {inst.saveFolder, seen->second}));
        return;
    }
    m_folders.emplace(key, inst.label);
    std::string problem;
    // A problem with the savegames does not drop the installation; it is only added to the note.
    inst.savegames = savegamesIn(inst.saveFolder, &problem);
    note(place,
         problem.empty() ? base::message(base::Msg::WhereFound, {inst.saveFolder})
                         : base::message(base::Msg::WhereFoundWith, {inst.saveFolder, problem}),
         true);
    // Last, since the label and the save folder are still read above.
    m_found.installations.push_back(std::move(inst));
}

Discovery Search::finish()
{
#ifndef _WIN32
    // A search cut short keeps what it learnt, and nothing it did not.
    if (!cancelled())
        if (const std::optional<std::string> why = m_probe->saveCache())
            note(tilde(cacheFile()), *why);
#endif
    return std::move(m_found);
}

#ifndef _WIN32
// A file over `limit` is refused, not cut, and an empty one gives an empty string, not nothing.
// Once `ec` is set the later steps are skipped, so one check at the end covers opening, sizing and
// reading.
std::optional<std::string> readSmallFile(const fs::path& path, std::uint64_t limit, std::string& problem)
{
    std::error_code ec;
    const platform::File file = platform::File::openRead(fromPath(path), ec);
    std::uint64_t size = ec ? 0 : file.size(ec);
    if (!ec && size > limit) {
        problem = base::message(base::Msg::WhereTooLarge, {base::arg(size)});
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!ec && size > 0)
        ec = file.readAt(0, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    if (ec) {
        problem = platform::describe(ec);
        return std::nullopt;
    }
    return bytes;
}

std::string Search::home() const
{
    return m_options.home.empty() ? platform::homeFolder() : m_options.home;
}

std::string Search::tilde(const std::string& path) const
{
    const std::string h = home();
    // A slash must follow the home folder: with /home/player, "/home/player/x" becomes "~/x" but
    // "/home/player2/x" stays.
    if (!h.empty() && path.size() > h.size() && path.starts_with(h) && path[h.size()] == '/')
        return "~" + path.substr(h.size());
    return path;
}

fs::path Search::expandHome(const std::string& path) const
{
    // What is left after the cut starts with the slash: "~/Games" gives "/Games" here, and so does
    // "$HOME/Games" below. Other forms, such as "~name/Games", are taken as they stand.
    if (path == "~" || path.starts_with("~/"))
        return toPath(home() + path.substr(1));
    if (path.starts_with("$HOME/"))
        return toPath(home() + path.substr(5));
    return toPath(path);
}

std::string Search::cacheFile() const
{
    // An option that is set but empty is returned too, and turns the cache off.
    if (m_options.cacheFile)
        return *m_options.cacheFile;
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // XDG_CACHE_HOME counts only as an absolute path and only when the options name no home, so
    // that a search given its own home keeps its cache there.
    const std::string dir = m_options.home.empty() && xdg != nullptr && *xdg == '/' ? std::string(xdg) : home() + "/.cache";
    return dir + "/duskmoor/prefixes.cache";
}

// The entries of `dir` that `keep` accepts, sorted. A missing folder, an error or the limit is
// noted, and what was gathered until then is still returned.
template <typename Keep>
std::vector<fs::path> Search::entriesOf(const fs::path& dir, Keep keep)
{
    std::vector<fs::path> entries;
    if (const std::optional<std::string> why = whyNoFolder(dir)) {
        note(tilde(fromPath(dir)), *why);
        return entries;
    }
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (const fs::directory_iterator end; !ec && it != end && !cancelled(); it.increment(ec)) {
        if (!keep(*it))
            continue;
        // Tested after `keep`, so entries passed over do not count, and a folder with exactly
        // kMaxEntries matches gets no note.
        if (entries.size() >= kMaxEntries) {
            note(tilde(fromPath(dir)), base::message(base::Msg::WhereTooManyEntries, {base::arg(kMaxEntries)}));
            break;
        }
        entries.push_back(it->path());
    }
    if (ec)
        note(tilde(fromPath(dir)), platform::describe(ec));
    // The system lists a folder in no fixed order; sorting makes the same label win each time two
    // entries lead to one place.
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::vector<fs::path> Search::childFolders(const fs::path& dir, bool (*keep)(const fs::path&))
{
    return entriesOf(dir, [keep](const fs::directory_entry& entry) {
        std::error_code ec;
        // is_directory follows links, so the second test adds links that lead nowhere or to a
        // file; the probe can then note why such a prefix is no folder.
        return (entry.is_directory(ec) || entry.is_symlink(ec)) && (keep == nullptr || keep(entry.path()));
    });
}

std::vector<fs::path> Search::filesEndingIn(const fs::path& dir, std::string_view suffix)
{
    // Only the name is tested, so a folder with such a name is returned as well.
    return entriesOf(dir, [suffix](const fs::directory_entry& entry) {
        return endsWithIgnoringCase(fromPath(entry.path().filename()), suffix);
    });
}

std::optional<std::string> Search::settingsFile(const fs::path& file)
{
    std::string problem;
    std::optional<std::string> text = readSmallFile(file, kMaxSettingsFile, problem);
    if (!text)
        note(tilde(fromPath(file)), problem);
    return text;
}

void Search::cannotRead(const fs::path& file, const std::string& reason)
{
    note(tilde(fromPath(file)), base::message(base::Msg::WhereCannotBeRead, {reason}));
}

void Search::tryPrefix(Source source, const std::string& label, fs::path prefix)
{
    m_probe->probe(*this, source, label, std::move(prefix));
}
#endif

} // namespace discovery
