#pragma once
// What every source of installations shares while one search runs: the
// places looked at and what came of each, the installations found, the
// folders and prefixes seen already (so that a place two launchers know is
// found once), and the ways of looking at the launchers' folders and files.

#include "discovery/installations.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace discovery {

class PrefixProbe;

// A launcher's settings file is a few kilobytes; anything far larger is not
// read.
inline constexpr std::uint64_t kMaxSettingsFile = 4u << 20;
// Entries read from one folder: enough for any launcher, bounded for a
// folder that is not what it should be.
inline constexpr std::size_t kMaxEntries = 4096;

bool endsWithIgnoringCase(std::string_view text, std::string_view end);

// Which folder `path` is, whatever path leads to it: its device and file
// number where the system gives them (one call, where resolving every link
// of the path takes one a name), else its path with the links resolved.
std::string identityOf(const std::filesystem::path& path);

// Why `path` gave no folder to look in, or nothing where it is one: the one
// wording of every place looked at. Where it is one, `identity` (when
// given) is set as identityOf would, from the same look at it.
std::optional<std::string> whyNoFolder(const std::filesystem::path& path, std::string* identity = nullptr);

class Search {
public:
    explicit Search(const DiscoveryOptions& options);
    ~Search();
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    const DiscoveryOptions& options() const { return m_options; }

    void note(const std::string& place, const std::string& outcome, bool found = false);

    // Lists the folder's savegames and keeps the installation unless its
    // SAVE folder is missing or was found already.
    void addInstallation(Installation inst, const std::string& place);

    // The registry's own error for the machine's key, which the window's
    // Load shows as an error of its own.
    void setRegistryError(std::string error) { m_found.registryError = std::move(error); }

    // Ends the search: what it kept, and on Linux what the prefixes said
    // kept for the next run unless the search was cut short.
    Discovery finish();

#ifndef _WIN32
    std::string home() const;
    // The path with the home folder written as "~".
    std::string tilde(const std::string& path) const;
    // "~/Games/x" and "$HOME/Games/x" as launchers may write them.
    std::filesystem::path expandHome(const std::string& path) const;
    bool cancelled() const { return m_options.cancel != nullptr && m_options.cancel->load(); }

    // The folders in `dir`, sorted, at most kMaxEntries; a link is kept
    // whatever it leads to, so that a link that loops or leads nowhere is
    // noted with its reason. A folder that is missing or cannot be read,
    // and one with more entries, is noted.
    std::vector<std::filesystem::path> childFolders(const std::filesystem::path& dir,
                                                    bool (*keep)(const std::filesystem::path&) = nullptr);
    // The files in `dir` whose names end in `suffix`, as childFolders.
    std::vector<std::filesystem::path> filesEndingIn(const std::filesystem::path& dir, std::string_view suffix);

    // A settings file read whole, or nothing with the reason noted.
    std::optional<std::string> settingsFile(const std::filesystem::path& file);
    // A launcher's file its reader refused, with the reader's reason.
    void cannotRead(const std::filesystem::path& file, const std::string& reason);

    // Looks in the Wine prefix for the game's key and keeps the installation
    // it names under `label`; a prefix seen already under another label is
    // noted as such.
    void tryPrefix(Source source, const std::string& label, std::filesystem::path prefix);
#endif

private:
#ifndef _WIN32
    std::string cacheFile() const;
    template <typename Keep>
    std::vector<std::filesystem::path> entriesOf(const std::filesystem::path& dir, Keep keep);

    std::unique_ptr<PrefixProbe> m_probe;
#endif

    const DiscoveryOptions& m_options;
    Discovery m_found;
    std::map<std::string, std::string> m_folders;
};

#ifndef _WIN32
// A whole small file, or the reason it cannot be read.
std::optional<std::string> readSmallFile(const std::filesystem::path& path, std::uint64_t limit, std::string& problem);
#endif

} // namespace discovery
