#include "discovery/installations.h"

#include "base/buffersearch.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/text.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "discovery/gamekey.h"
#include "discovery/installfolder.h"
#include "discovery/launcherfiles.h"
#include "discovery/name.h"
#include "platform/registry.h"
#include "platform/system.h"

#ifndef _WIN32
#include "discovery/lutrisdatabase.h"
#include "discovery/prefixcache.h"
#include "discovery/wineprefix.h"

#include <sys/stat.h>

#include <cerrno>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string_view>
#include <vector>

namespace discovery {
namespace {

namespace fs = std::filesystem;

using platform::fromPath;
using platform::toPath;

// A launcher's settings file is a few kilobytes; anything far larger is not
// read.
constexpr std::uint64_t kMaxSettingsFile = 4u << 20;
// Entries read from one folder: enough for any launcher, bounded for a
// folder that is not what it should be.
constexpr std::size_t kMaxEntries = 4096;

#ifdef _WIN32
std::time_t timeOf(fs::file_time_type t)
{
    return std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(t)));
}
#endif

bool endsWithIgnoringCase(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && base::equalsIgnoringAsciiCase(text.substr(text.size() - end.size()), end);
}

// Which folder `path` is, whatever path leads to it: its device and file
// number where the system gives them (one call, where resolving every link
// of the path takes one a name), else its path with the links resolved.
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

// Why `path` gave no folder to look in, or nothing where it is one: the one
// wording of every place looked at. Where it is one, `identity` (when
// given) is set as identityOf would, from the same look at it.
std::optional<std::string> whyNoFolder(const fs::path& path, std::string* identity = nullptr)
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
    if (errno != ENOENT && errno != ENOTDIR)
        return platform::describe(std::error_code(errno, std::generic_category()));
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

#ifndef _WIN32
// A whole small file, or the reason it cannot be read.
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

// "duskmoor-1699999999" -> "Duskmoor": Lutris names a game's file by its
// slug and the time it was made.
std::string nameFromSlug(std::string stem)
{
    const std::size_t dash = stem.rfind('-');
    if (dash != std::string::npos && dash + 1 < stem.size()
        && std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(dash) + 1, stem.end(),
                       [](char c) { return c >= '0' && c <= '9'; }))
        stem.resize(dash);
    bool start = true;
    for (char& c : stem) {
        if (c == '-' || c == '_') {
            c = ' ';
            start = true;
        } else {
            if (start && c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            start = false;
        }
    }
    return stem;
}
#endif

class Finder {
public:
    explicit Finder(const DiscoveryOptions& options) : m_options(options) {}

    Discovery run()
    {
#ifdef _WIN32
        findWindows();
#else
        findLinux();
#endif
        return std::move(m_found);
    }

private:
    void note(const std::string& place, const std::string& outcome, bool found = false)
    {
        m_found.looked.push_back({place, outcome, found});
    }

    // Lists the folder's savegames and keeps the installation unless its
    // SAVE folder is missing or was found already.
    void addInstallation(Installation inst, const std::string& place)
    {
        std::error_code ec;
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
        inst.savegames = savegamesIn(inst.saveFolder, &problem);
        note(place,
             problem.empty() ? base::message(base::Msg::WhereFound, {inst.saveFolder})
                             : base::message(base::Msg::WhereFoundWith, {inst.saveFolder, problem}),
             true);
        m_found.installations.push_back(std::move(inst));
    }

#ifdef _WIN32
    void findWindows()
    {
        const std::string localAppData =
            m_options.localAppData.empty() ? platform::localAppDataFolder() : m_options.localAppData;
        fromKey("HKEY_LOCAL_MACHINE\\" + std::string(kGameKey), Source::registry, [] { return readInstallPath(); },
                localAppData);
        // Windows' per-user copy of the key, for a game that wrote there
        // without the right to.
        const auto readStore = [] {
            for (const platform::RegistryView view : kViewOrder) {
                const std::string key = keyPathInView(kGameKey, view);
                if (key.empty())
                    continue;
                if (std::optional<std::string> text =
                        platform::readUserRegistryText("Software\\Classes\\VirtualStore\\MACHINE\\" + key, kInstallValue))
                    return text;
            }
            return std::optional<std::string>();
        };
        fromKey("HKEY_CURRENT_USER\\Software\\Classes\\VirtualStore\\MACHINE\\" + std::string(kGameKey),
                Source::virtualStore, readStore, localAppData);
    }

    template <typename Read>
    void fromKey(const std::string& place, Source source, Read read, const std::string& localAppData)
    {
        std::optional<std::string> install;
        try {
            install = read();
        } catch (const base::Error& e) {
            if (source == Source::registry)
                m_found.registryError = e.what();
            note(place, e.what());
            return;
        }
        if (!install) {
            note(place, base::message(base::Msg::WhereNoKey));
            return;
        }
        if (install->empty()) {
            note(place, base::message(base::Msg::WhereKeyNoValue));
            return;
        }
        Installation inst;
        inst.source = source;
        inst.label = source == Source::registry ? "Registry" : "Registry (VirtualStore)";
        inst.installPath = *install;
        inst.saveFolder = saveFolderOf(*install);
        const std::string saveFolder = inst.saveFolder;
        addInstallation(std::move(inst), place);
        const std::optional<std::string> twin = virtualStoreTwin(localAppData, saveFolder);
        if (!twin) {
            note("VirtualStore", localAppData.empty() ? base::message(base::Msg::WhereNoLocalAppData)
                                                      : base::message(base::Msg::WhereNoDriveLetter, {saveFolder}));
            return;
        }
        Installation store;
        store.source = Source::virtualStore;
        store.label = "VirtualStore";
        store.installPath = *install;
        store.saveFolder = *twin;
        addInstallation(std::move(store), *twin);
    }
#else
    std::string home() const { return m_options.home.empty() ? platform::homeFolder() : m_options.home; }

    // The path with the home folder written as "~".
    std::string tilde(const std::string& path) const
    {
        const std::string h = home();
        if (!h.empty() && path.size() > h.size() && path.starts_with(h) && path[h.size()] == '/')
            return "~" + path.substr(h.size());
        return path;
    }

    bool cancelled() const { return m_options.cancel != nullptr && m_options.cancel->load(); }

    std::string cacheFile() const
    {
        if (m_options.cacheFile)
            return *m_options.cacheFile;
        const char* xdg = std::getenv("XDG_CACHE_HOME");
        const std::string dir = m_options.home.empty() && xdg != nullptr && *xdg == '/' ? std::string(xdg) : home() + "/.cache";
        return dir + "/duskmoor/prefixes.cache";
    }

    void findLinux()
    {
        m_cache.emplace(cacheFile());
        const std::string current = m_options.currentPrefix.empty() ? WinePrefix::current(home()).path() : m_options.currentPrefix;
        tryPrefix(Source::registry, "Wine (" + tilde(current) + ")", toPath(current));
        findSteam();
        findLutris();
        findHeroic();
        const fs::path h = toPath(home());
        for (const fs::path& root : {h / ".local/share/bottles/bottles", h / ".var/app/com.usebottles.bottles/data/bottles/bottles"})
            for (const fs::path& bottle : childFolders(root))
                tryPrefix(Source::bottles, "Bottles: " + cleanName(bottleName(bottle)), bottle);
        for (const fs::path& prefix : childFolders(h / ".PlayOnLinux/wineprefix"))
            tryPrefix(Source::playOnLinux, "PlayOnLinux: " + cleanName(fromPath(prefix.filename())), prefix);
        for (const fs::path& bottle : childFolders(h / ".cxoffice"))
            tryPrefix(Source::crossOver, "CrossOver: " + cleanName(fromPath(bottle.filename())), bottle);
        // A search cut short keeps what it learnt, and nothing it did not.
        if (!cancelled())
            if (const std::optional<std::string> why = m_cache->save())
                note(tilde(cacheFile()), *why);
    }

    // The entries of `dir` that `keep` wants, sorted, at most kMaxEntries; a
    // folder that is missing or cannot be read, and one with more entries, is
    // noted.
    template <typename Keep>
    std::vector<fs::path> entriesOf(const fs::path& dir, Keep keep)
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
            if (entries.size() >= kMaxEntries) {
                note(tilde(fromPath(dir)), base::message(base::Msg::WhereTooManyEntries, {base::arg(kMaxEntries)}));
                break;
            }
            entries.push_back(it->path());
        }
        if (ec)
            note(tilde(fromPath(dir)), platform::describe(ec));
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    // The folders in `dir`; a link is kept whatever it leads to, so that a
    // link that loops or leads nowhere is noted with its reason.
    std::vector<fs::path> childFolders(const fs::path& dir, bool (*keep)(const fs::path&) = nullptr)
    {
        return entriesOf(dir, [keep](const fs::directory_entry& entry) {
            std::error_code ec;
            return (entry.is_directory(ec) || entry.is_symlink(ec)) && (keep == nullptr || keep(entry.path()));
        });
    }

    // The files in `dir` whose names end in `suffix`.
    std::vector<fs::path> filesEndingIn(const fs::path& dir, std::string_view suffix)
    {
        return entriesOf(dir, [suffix](const fs::directory_entry& entry) {
            return endsWithIgnoringCase(fromPath(entry.path().filename()), suffix);
        });
    }

    // What the prefix's system.reg says of the game's key, read afresh.
    static PrefixAnswer readAnswer(const WinePrefix& prefix)
    {
        // Most prefixes (every other Steam game) do not hold the game; a
        // plain search of the file passes them over without parsing it.
        const std::optional<RegistryStart> mention = prefix.registryMention("DUSKMOOR");
        if (!mention)
            return {PrefixAnswer::Kind::noMention, {}};
        try {
            // From the line of the first mention: each byte is read once.
            const RegistryRead read = prefix.machineText(kGameKey, kInstallValue, *mention);
            switch (read.outcome) {
            case RegistryRead::Outcome::noKey: return {PrefixAnswer::Kind::noKey, {}};
            case RegistryRead::Outcome::noValue: return {PrefixAnswer::Kind::noValue, {}};
            case RegistryRead::Outcome::text: break;
            }
            return {PrefixAnswer::Kind::text, read.text};
        } catch (const base::RegistryTypeError& e) {
            return {PrefixAnswer::Kind::typeError, e.what()};
        }
    }

    void tryPrefix(Source source, const std::string& label, fs::path prefix)
    {
        if (cancelled())
            return;
        const std::string place = tilde(fromPath(prefix)) + " (" + label + ")";
        std::string prefixKey;
        if (const std::optional<std::string> why = whyNoFolder(prefix, &prefixKey)) {
            note(place, *why);
            return;
        }
        // Proton's prefix lies in "pfx" beside the launcher's own files. One
        // look at the registry file gives its size and time as well.
        struct stat registry {};
        int statError = ::stat((prefix / "system.reg").c_str(), &registry) == 0 ? 0 : errno;
        if (statError == ENOENT && ::stat((prefix / "pfx/system.reg").c_str(), &registry) == 0) {
            prefix /= "pfx";
            statError = 0;
            prefixKey = identityOf(prefix);
        }
        const std::string& key = prefixKey;
        if (const auto seen = m_prefixes.find(key); seen != m_prefixes.end()) {
            note(place, base::message(base::Msg::WhereSamePrefix, {seen->second}));
            return;
        }
        m_prefixes.emplace(key, label);
        if (statError != 0) {
            note(place, base::message(base::Msg::WhereSystemRegWhy,
                                      {statError == ENOENT ? base::message(base::Msg::WhereDoesNotExist)
                                                            : platform::describe(std::error_code(statError, std::generic_category()))}));
            return;
        }
        if (!S_ISREG(registry.st_mode)) {
            note(place, base::message(S_ISDIR(registry.st_mode) ? base::Msg::WhereSystemRegFolder
                                                                : base::Msg::WhereSystemRegNotFile));
            return;
        }
        const WinePrefix wine(fromPath(prefix));
        const auto nanoseconds = [](const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
        const PrefixFileId id{static_cast<std::uint64_t>(registry.st_dev), static_cast<std::uint64_t>(registry.st_ino),
                              static_cast<std::uint64_t>(registry.st_size), nanoseconds(registry.st_mtim),
                              nanoseconds(registry.st_ctim)};
        const std::string cacheKey = wine.registryFile();
        std::optional<PrefixAnswer> answer = m_cache->find(cacheKey, id);
        if (!answer) {
            try {
                answer = readAnswer(wine);
            } catch (const PrefixError& e) {
                note(place, e.what());
                return;
            }
        }
        m_cache->keep(cacheKey, id, *answer);
        switch (answer->kind) {
        case PrefixAnswer::Kind::noMention:
        case PrefixAnswer::Kind::noKey: note(place, base::message(base::Msg::WherePrefixNoKey)); return;
        case PrefixAnswer::Kind::noValue: note(place, base::message(base::Msg::WherePrefixNoValue)); return;
        case PrefixAnswer::Kind::typeError:
            if (source == Source::registry)
                m_found.registryError = answer->text;
            note(place, answer->text);
            return;
        case PrefixAnswer::Kind::text: break;
        }
        if (answer->text.empty()) {
            note(place, base::message(base::Msg::WherePrefixEmptyValue));
            return;
        }
        std::string why;
        const std::optional<std::string> saveFolder = wine.hostPath(saveFolderOf(answer->text), &why);
        if (!saveFolder) {
            note(place, base::message(base::Msg::WhereInstallPathWhy, {answer->text, why}));
            return;
        }
        Installation inst;
        inst.source = source;
        inst.label = label;
        inst.prefix = fromPath(prefix);
        inst.installPath = answer->text;
        inst.saveFolder = *saveFolder;
        addInstallation(std::move(inst), place);
    }

    // A settings file read whole, or nothing with the reason noted.
    std::optional<std::string> settingsFile(const fs::path& file)
    {
        std::string problem;
        std::optional<std::string> text = readSmallFile(file, kMaxSettingsFile, problem);
        if (!text)
            note(tilde(fromPath(file)), problem);
        return text;
    }

    void findSteam()
    {
        const fs::path h = toPath(home());
        std::vector<fs::path> roots;
        std::vector<fs::path> libraries;
        std::map<std::string, bool> seenRoots;
        const auto addLibrary = [&](const fs::path& library) {
            if (seenRoots.emplace(identityOf(library), true).second)
                libraries.push_back(library);
        };
        for (const fs::path& root : {h / ".local/share/Steam", h / ".steam/steam", h / ".steam/root",
                                     h / ".var/app/com.valvesoftware.Steam/.local/share/Steam"}) {
            std::error_code ec;
            if (const std::optional<std::string> why = whyNoFolder(root)) {
                note(tilde(fromPath(root)), *why);
                continue;
            }
            const std::size_t before = libraries.size();
            addLibrary(root);
            if (libraries.size() == before) {
                note(tilde(fromPath(root)), base::message(base::Msg::WhereSameSteam));
                continue;
            }
            roots.push_back(root);
            fs::path vdf = root / "steamapps/libraryfolders.vdf";
            if (!fs::exists(vdf, ec) && fs::exists(root / "config/libraryfolders.vdf", ec))
                vdf = root / "config/libraryfolders.vdf";
            const std::optional<std::string> text = settingsFile(vdf);
            if (!text)
                continue;
            try {
                for (const KeyedValue& v : readVdf(*text)) {
                    if (v.keys.empty() || !base::equalsIgnoringAsciiCase(v.keys[0], "libraryfolders"))
                        continue;
                    // Older files list "1" "/path"; newer ones "1" { "path" "/path" ... }.
                    const bool old = v.keys.size() == 2 && !v.keys[1].empty()
                                     && std::all_of(v.keys[1].begin(), v.keys[1].end(), [](char c) { return c >= '0' && c <= '9'; });
                    const bool current = v.keys.size() == 3 && base::equalsIgnoringAsciiCase(v.keys[2], "path");
                    if ((old || current) && !v.value.empty()) {
                        // A relative library lies in this Steam's folder, not in ours.
                        const fs::path library = toPath(v.value);
                        addLibrary(library.is_relative() ? root / library : library);
                    }
                }
            } catch (const LauncherFileError& e) {
                note(tilde(fromPath(vdf)), base::message(base::Msg::WhereCannotBeRead, {e.what()}));
            }
        }
        struct Prefix {
            fs::path folder;
            std::string id;
            std::string name;
        };
        std::vector<Prefix> prefixes;
        const std::map<std::string, std::string> shortcuts = steamShortcutNames(roots);
        for (const fs::path& library : libraries) {
            const auto numbered = [](const fs::path& p) {
                const std::string name = fromPath(p.filename());
                return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
            };
            for (const fs::path& game : childFolders(library / "steamapps/compatdata", numbered)) {
                const std::string id = fromPath(game.filename());
                std::string name = steamGameName(library, libraries, id);
                if (const auto shortcut = shortcuts.find(id); name.empty() && shortcut != shortcuts.end())
                    name = shortcut->second;
                prefixes.push_back({game, id, std::move(name)});
            }
        }
        // Named as the player knows the game, by its number where nothing
        // names it, and by both where two share a name.
        std::map<std::string, int> named;
        for (const Prefix& p : prefixes)
            ++named[p.name];
        for (const Prefix& p : prefixes) {
            std::string label = "Steam " + p.id;
            if (!p.name.empty())
                label = "Steam: " + p.name + (named[p.name] > 1 ? " (" + p.id + ")" : "");
            tryPrefix(Source::steam, label, p.folder / "pfx");
        }
    }

    // The name in a library's appmanifest_<id>.acf, the library holding the
    // prefix first; empty where none names the game. A manifest that is
    // missing is no news (games added to Steam have none); one that cannot
    // be read is noted.
    std::string steamGameName(const fs::path& library, const std::vector<fs::path>& libraries, const std::string& id)
    {
        std::vector<fs::path> order{library};
        for (const fs::path& other : libraries)
            if (other != library)
                order.push_back(other);
        for (const fs::path& lib : order) {
            const std::string file = "appmanifest_" + id + ".acf";
            if (!manifestsIn(lib).contains(file))
                continue;
            const fs::path manifest = lib / "steamapps" / file;
            const std::optional<std::string> text = settingsFile(manifest);
            if (!text)
                continue;
            try {
                const std::vector<KeyedValue> values = readVdf(*text);
                if (const std::string* name = findValue(values, {"AppState", "name"}))
                    if (std::string shown = cleanName(*name); !shown.empty())
                        return shown;
            } catch (const LauncherFileError& e) {
                note(tilde(fromPath(manifest)), base::message(base::Msg::WhereCannotBeRead, {e.what()}));
            }
        }
        return {};
    }

    // The names of the appmanifest files of a library, listed once: a look
    // for each game's would cost a call for every prefix.
    const std::set<std::string>& manifestsIn(const fs::path& library)
    {
        const auto [it, added] = m_manifests.try_emplace(fromPath(library));
        if (added) {
            std::error_code ec;
            fs::directory_iterator entry(library / "steamapps", ec);
            for (const fs::directory_iterator end; !ec && entry != end && it->second.size() < kMaxEntries;
                 entry.increment(ec)) {
                std::string name = fromPath(entry->path().filename());
                if (name.starts_with("appmanifest_"))
                    it->second.insert(std::move(name));
            }
        }
        return it->second;
    }

    // The games added to Steam by its users (userdata/<user>/config/
    // shortcuts.vdf), by the number that names their prefix; the first
    // user's name where two differ.
    std::map<std::string, std::string> steamShortcutNames(const std::vector<fs::path>& roots)
    {
        std::map<std::string, std::string> names;
        for (const fs::path& root : roots) {
            std::error_code ec;
            if (!fs::is_directory(root / "userdata", ec))
                continue;
            for (const fs::path& user : childFolders(root / "userdata")) {
                const fs::path file = user / "config/shortcuts.vdf";
                if (!fs::exists(file, ec))
                    continue;
                const std::optional<std::string> bytes = settingsFile(file);
                if (!bytes)
                    continue;
                try {
                    for (const SteamShortcut& s : readSteamShortcuts(*bytes))
                        if (std::string shown = cleanName(s.name); !shown.empty())
                            names.emplace(std::to_string(s.appId), std::move(shown));
                } catch (const LauncherFileError& e) {
                    note(tilde(fromPath(file)), base::message(base::Msg::WhereCannotBeRead, {e.what()}));
                }
            }
        }
        return names;
    }

    // The names Lutris shows, by the stem of each game's file, from its
    // database; none where it is missing, and where it cannot be read,
    // noted, the games' own files name them.
    std::map<std::string, std::string> lutrisNames()
    {
        std::map<std::string, std::string> names;
        const fs::path h = toPath(home());
        for (const fs::path& file : {h / ".local/share/lutris/pga.db", h / ".var/app/net.lutris.Lutris/data/lutris/pga.db"}) {
            std::error_code ec;
            if (!fs::is_regular_file(file, ec))
                continue;
            try {
                for (const LutrisGame& game : readLutrisDatabase(fromPath(file)))
                    if (std::string shown = cleanName(game.name); !shown.empty() && !game.configPath.empty())
                        names.emplace(game.configPath, std::move(shown));
            } catch (const LauncherFileError& e) {
                note(tilde(fromPath(file)), base::message(base::Msg::WhereCannotBeRead, {e.what()}));
            }
        }
        return names;
    }

    void findLutris()
    {
        const fs::path h = toPath(home());
        const std::map<std::string, std::string> named = lutrisNames();
        for (const fs::path& dir : {h / ".config/lutris/games", h / ".local/share/lutris/games",
                                    h / ".var/app/net.lutris.Lutris/config/lutris/games"}) {
            for (const fs::path& file : filesEndingIn(dir, ".yml")) {
                const std::optional<std::string> text = settingsFile(file);
                if (!text)
                    continue;
                std::vector<KeyedValue> values;
                try {
                    values = readYamlMappings(*text);
                } catch (const LauncherFileError& e) {
                    note(tilde(fromPath(file)), base::message(base::Msg::WhereCannotBeRead, {e.what()}));
                    continue;
                }
                const std::string* prefix = findValue(values, {"game", "prefix"});
                if (prefix == nullptr || prefix->empty()) {
                    note(tilde(fromPath(file)), base::message(base::Msg::WhereNoGamePrefix));
                    continue;
                }
                // The game's name as Lutris shows it: from its database, else
                // from the file, else the one the file's name is made from.
                const std::string* name = findValue(values, {"name"});
                std::string shown;
                if (const auto it = named.find(fromPath(file.stem())); it != named.end())
                    shown = it->second;
                else if (name != nullptr)
                    shown = cleanName(*name);
                if (shown.empty())
                    shown = cleanName(nameFromSlug(fromPath(file.stem())));
                tryPrefix(Source::lutris, "Lutris: " + shown, expandHome(*prefix));
            }
        }
        // Where Lutris puts new prefixes unless told otherwise.
        const auto notHeroic = [](const fs::path& p) { return p.filename() != "Heroic"; };
        for (const fs::path& prefix : childFolders(h / "Games", notHeroic))
            tryPrefix(Source::lutris, "Lutris: " + cleanName(fromPath(prefix.filename())), prefix);
    }

    void findHeroic()
    {
        const fs::path h = toPath(home());
        for (const fs::path& dir : {h / ".config/heroic/GamesConfig",
                                    h / ".var/app/com.heroicgameslauncher.hgl/config/heroic/GamesConfig"}) {
            for (const fs::path& file : filesEndingIn(dir, ".json")) {
                const std::optional<std::string> text = settingsFile(file);
                if (!text)
                    continue;
                std::vector<HeroicGame> games;
                try {
                    games = readHeroicGamesConfig(*text);
                } catch (const LauncherFileError& e) {
                    note(tilde(fromPath(file)), base::message(base::Msg::WhereCannotBeRead, {e.what()}));
                    continue;
                }
                const bool named = !games.empty();
                for (const HeroicGame& g : games) {
                    const std::string name = fromPath(toPath(g.winePrefix).filename());
                    tryPrefix(Source::heroic, "Heroic: " + cleanName(name.empty() ? g.game : name), expandHome(g.winePrefix));
                }
                if (!named)
                    note(tilde(fromPath(file)), base::message(base::Msg::WhereNoWinePrefix));
            }
        }
        // Where Heroic puts new prefixes unless told otherwise.
        const auto notDefault = [](const fs::path& p) { return p.filename() != "default"; };
        for (const fs::path& prefix : childFolders(h / "Games/Heroic/Prefixes", notDefault))
            tryPrefix(Source::heroic, "Heroic: " + cleanName(fromPath(prefix.filename())), prefix);
        std::error_code ec;
        if (fs::is_directory(h / "Games/Heroic/Prefixes/default", ec))
            for (const fs::path& prefix : childFolders(h / "Games/Heroic/Prefixes/default"))
                tryPrefix(Source::heroic, "Heroic: " + cleanName(fromPath(prefix.filename())), prefix);
    }

    // A bottle's name from its bottle.yml, else its folder's.
    std::string bottleName(const fs::path& bottle)
    {
        std::string problem;
        if (const std::optional<std::string> text = readSmallFile(bottle / "bottle.yml", kMaxSettingsFile, problem)) {
            try {
                const std::vector<KeyedValue> values = readYamlMappings(*text);
                if (const std::string* name = findValue(values, {"Name"}); name != nullptr && !name->empty())
                    return *name;
            } catch (const LauncherFileError& e) {
                // The folder's name serves as well; the file is named for
                // the player who wonders why.
                note(tilde(fromPath(bottle / "bottle.yml")), base::message(base::Msg::WhereCannotBeRead, {e.what()}));
            }
        }
        return fromPath(bottle.filename());
    }

    // "~/Games/x" and "$HOME/Games/x" as launchers may write them.
    fs::path expandHome(const std::string& path) const
    {
        if (path == "~" || path.starts_with("~/"))
            return toPath(home() + path.substr(1));
        if (path.starts_with("$HOME/"))
            return toPath(home() + path.substr(5));
        return toPath(path);
    }

    std::map<std::string, std::string> m_prefixes;
    std::map<std::string, std::set<std::string>> m_manifests;
    std::optional<PrefixCache> m_cache;
#endif

    const DiscoveryOptions& m_options;
    Discovery m_found;
    std::map<std::string, std::string> m_folders;
};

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
    return "unknown";
}

Discovery discoverInstallations(const DiscoveryOptions& options)
{
    return Finder(options).run();
}

std::vector<SavegameFile> savegamesIn(const std::string& folder, std::string* problem)
{
    std::vector<SavegameFile> files;
    std::error_code ec;
    fs::directory_iterator it(toPath(folder), ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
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
    if (ec && problem != nullptr)
        *problem = platform::describe(ec);
    std::sort(files.begin(), files.end(), [](const SavegameFile& a, const SavegameFile& b) {
        return a.modified != b.modified ? a.modified > b.modified : a.name < b.name;
    });
    return files;
}

std::optional<std::string> virtualStoreTwin(const std::string& localAppData, const std::string& windowsPath)
{
    if (localAppData.empty() || windowsPath.size() < 3 || windowsPath[1] != ':'
        || !((windowsPath[0] >= 'A' && windowsPath[0] <= 'Z') || (windowsPath[0] >= 'a' && windowsPath[0] <= 'z'))
        || (windowsPath[2] != '\\' && windowsPath[2] != '/'))
        return std::nullopt;
    std::string rest = windowsPath.substr(3);
    std::replace(rest.begin(), rest.end(), '/', '\\');
    std::string base = localAppData;
    while (!base.empty() && (base.back() == '\\' || base.back() == '/'))
        base.pop_back();
    return base + "\\VirtualStore\\" + rest;
}

std::optional<std::string> startFolder(const std::vector<Installation>& installations, const std::string& lastLoadedFolder)
{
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
    for (const Installation& inst : installations)
        if (!inst.savegames.empty() && (newest == nullptr || inst.newest() > newest->newest()))
            newest = &inst;
    if (newest != nullptr)
        return newest->saveFolder;
    if (registry != nullptr)
        return registry->saveFolder;
    if (!installations.empty())
        return installations.front().saveFolder;
    std::error_code ec;
    if (!lastLoadedFolder.empty() && fs::is_directory(toPath(lastLoadedFolder), ec))
        return lastLoadedFolder;
    return std::nullopt;
}

} // namespace discovery
