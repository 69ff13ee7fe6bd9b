#pragma once
// Every place the game is installed: the registry's install folder (on
// Windows with the copies Windows keeps in VirtualStore), and on Linux the
// current Wine prefix and the prefixes of the game launchers that hold the
// game's registry key. Each place looked at is noted with what came of it,
// so that a player can see why a folder was not found.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace discovery {

enum class Source {
    registry,         // HKEY_LOCAL_MACHINE (on Linux: the current Wine prefix)
    virtualStore,     // Windows' per-user copy of a folder or key under VirtualStore
    steam,
    lutris,
    heroic,
    bottles,
    playOnLinux,
    crossOver,
};

// "registry", "steam", ...: the name used in the command line's JSON.
const char* sourceName(Source source);

struct SavegameFile {
    std::string path;
    std::string name;
    std::uint64_t size = 0;
    std::time_t modified = 0;
};

struct Installation {
    Source source = Source::registry;
    std::string label;       // as a player knows the place: "Steam: Duskmoor", "Lutris: Duskmoor"
    std::string prefix;      // the Wine prefix; empty on Windows
    std::string installPath; // INSTALL_PATH as the registry holds it
    std::string saveFolder;  // INSTALL_PATH\SAVE as a path of this system
    std::vector<SavegameFile> savegames; // newest first

    std::time_t newest() const { return savegames.empty() ? 0 : savegames.front().modified; }
};

// One place looked at: a file or folder, and what came of it ("found", or
// why nothing was found there).
struct PlaceLooked {
    std::string place;
    std::string outcome;
    bool found = false;
};

struct Discovery {
    std::vector<Installation> installations; // in the order the sources are looked at
    std::vector<PlaceLooked> looked;
    // The registry's own error for the machine's key (a value that is not
    // text), which the window's Load shows as an error of its own.
    std::string registryError;
};

struct DiscoveryOptions {
    // Where the launchers' folders are looked for; the user's home folder
    // when empty. Linux only.
    std::string home;
    // The current Wine prefix; $WINEPREFIX, else ~/.wine when empty. Linux only.
    std::string currentPrefix;
    // Windows: %LOCALAPPDATA% when empty.
    std::string localAppData;
    // Where what each prefix's registry file said is kept between runs
    // (Linux): $XDG_CACHE_HOME/duskmoor/prefixes.cache, else
    // ~/.cache/duskmoor/prefixes.cache when not given; none when empty.
    std::optional<std::string> cacheFile;
    // Set by another thread to end the search early; what was found so far
    // is returned.
    const std::atomic<bool>* cancel = nullptr;
};

// Looks in every place, in order; never throws for a place that cannot be
// read: it is noted in `looked` with its reason. Safe to run on a thread of
// its own.
Discovery discoverInstallations(const DiscoveryOptions& options = {});

// The savegames (*.sav, regular files) in `folder`, newest first; an error
// text in `problem` when the folder cannot be listed.
std::vector<SavegameFile> savegamesIn(const std::string& folder, std::string* problem = nullptr);

// The copy Windows keeps of `windowsPath` for a program that may not write
// there: `localAppData`\VirtualStore\<windowsPath without its drive>.
// Nothing for a path on no drive letter (a network path, a relative one).
std::optional<std::string> virtualStoreTwin(const std::string& localAppData, const std::string& windowsPath);

// The folder the open dialog starts in: the registry's SAVE folder's
// VirtualStore twin where it holds savegames, else the registry's SAVE
// folder where it holds savegames, else the found folder whose newest
// savegame is newest, else a found folder at all (the registry's first),
// else `lastLoadedFolder` where it still exists; nothing leaves the dialog
// in its own default.
std::optional<std::string> startFolder(const std::vector<Installation>& installations,
                                       const std::string& lastLoadedFolder);

} // namespace discovery
