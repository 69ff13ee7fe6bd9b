#include "savegame/backup.h"

#include "base/errors.h"
#include "base/messages.h"
#include "platform/filepieces.h"
#include "platform/folder.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "savegame/saveerrors.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <span>
#include <optional>
#include <random>
#include <regex>
#include <string_view>
#include <system_error>

namespace savegame {
namespace {


// Earlier versions numbered backups with at most nine digits, and kept as
// the savegame's own the longest run of numbers no further apart than this.
constexpr std::uint64_t kEarlierLargestNumber = 999'999'999;
constexpr std::uint64_t kEarlierLargestGap = 1000;

std::mutex g_markMutex;
std::string g_markForTest;

// FNV-1a: the same mark from the same identity on every run and build.
std::uint32_t hashOf(const std::string& text)
{
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// What tells this computer and user from others: the machine's identity
// where the system keeps one, its name, and the user's home.
std::string computerAndUser()
{
    std::string identity;
#ifdef _WIN32
    for (const char* name : {"COMPUTERNAME", "USERDOMAIN", "USERNAME"}) {
        if (const char* value = std::getenv(name))
            identity += std::string(value) + '\n';
    }
#else
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::error_code ec;
        const platform::File file = platform::File::openRead(path, ec);
        const std::uint64_t size = ec ? 0 : file.size(ec);
        // A machine's identity is one short line.
        if (ec || size == 0 || size > 256)
            continue;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        if (!file.readAt(0, bytes)) {
            identity.assign(bytes.begin(), bytes.end());
            break;
        }
    }
    identity += '\n' + platform::homeFolder();
#endif
    return identity;
}

bool isMark(const std::string& text)
{
    return text.size() == 8 && std::ranges::all_of(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

std::string utcStamp(std::time_t now)
{
    // A clock set outside the years 1970 to 9999 would give a stamp of
    // another length, which no backup's name has: it stops at the ends.
    constexpr std::time_t kLastSecond = 253'402'300'799; // 9999-12-31T23:59:59Z
    now = std::clamp<std::time_t>(now, 0, kLastSecond);
    const std::tm utc = platform::utcCalendar(now);
    char buf[32];
    if (std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc) == 0)
        return "00000000T000000Z";
    return buf;
}

std::time_t parseStamp(const std::string& stamp)
{
    std::tm utc{};
    utc.tm_year = std::stoi(stamp.substr(0, 4)) - 1900;
    utc.tm_mon = std::stoi(stamp.substr(4, 2)) - 1;
    utc.tm_mday = std::stoi(stamp.substr(6, 2));
    utc.tm_hour = std::stoi(stamp.substr(9, 2));
    utc.tm_min = std::stoi(stamp.substr(11, 2));
    utc.tm_sec = std::stoi(stamp.substr(13, 2));
    return platform::utcSeconds(utc);
}

// The savegame's folder as given, whatever its separators, and its name.
std::pair<std::string, std::string> splitPath(const std::string& saveFile)
{
    const std::string base = platform::fromPath(platform::toPath(saveFile).filename());
    return {saveFile.substr(0, saveFile.size() - base.size()), base};
}

// The folder that holds the savegame (the file itself where it is reached
// through a link), its name, and the regular files in that folder: where its
// backups and the leftovers of its saves are looked for. A folder that cannot
// be read holds nothing.
struct Beside {
    std::string folder;
    std::string base;
    std::vector<std::string> names;
};

Beside filesBeside(const std::string& given)
{
    auto [folder, base] = splitPath(platform::linkTarget(given));
    std::error_code ec;
    std::vector<std::string> names = platform::regularFilesIn(folder, ec);
    return {std::move(folder), std::move(base), std::move(names)};
}

struct BackupName {
    std::time_t made = 0;
    std::uint64_t number = 0;
    std::string editor; // empty: the name of an earlier version
};

// `name` as a backup of the savegame named `base`:
// "<base>.<UTC time>-<editor's mark>-<number>.bak", or an earlier version's
// "<base>.<UTC time>-<number>.bak". Any number is a backup's name, however
// long; one past what an editor counts to parses as 0 and is never its own.
std::optional<BackupName> parseBackupName(const std::string& base, const std::string& name)
{
    // Read by hand: a listing parses every name in the folder, and a
    // regular expression would cost it more than the headers it reads.
    if (name.size() <= base.size() || name.compare(0, base.size(), base) != 0)
        return std::nullopt;
    const std::string_view rest = std::string_view(name).substr(base.size());
    const auto digits = [](std::string_view text) {
        return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
    };
    constexpr std::string_view kEnd = ".bak";
    // ".20261215T032405Z-" is 18 characters; at least one digit and ".bak" follow.
    if (rest.size() < 18 + 1 + kEnd.size() || rest[0] != '.' || !digits(rest.substr(1, 8)) || rest[9] != 'T'
        || !digits(rest.substr(10, 6)) || rest[16] != 'Z' || rest[17] != '-'
        || rest.substr(rest.size() - kEnd.size()) != kEnd)
        return std::nullopt;
    std::string_view tail = rest.substr(18, rest.size() - 18 - kEnd.size());
    std::string editor;
    if (tail.size() > 9 && tail[8] == '-' && isMark(std::string(tail.substr(0, 8)))) {
        editor = std::string(tail.substr(0, 8));
        tail.remove_prefix(9);
    }
    if (!digits(tail) || tail[0] == '0')
        return std::nullopt;
    const std::uint64_t number = tail.size() <= 18 ? std::stoull(std::string(tail)) : 0;
    return BackupName{parseStamp(std::string(rest.substr(1, 15))), number, std::move(editor)};
}

std::string nameWithMark(const std::string& saveFile, const std::string& stamp, std::uint64_t number)
{
    return saveFile + "." + stamp + "-" + editorMark() + "-" + std::to_string(number) + ".bak";
}

// The one form of every temporary file this program makes, for a savegame
// and for a backup's copy alike: ".<the name it is to get>.<process>-<12 hex
// digits>.tmp". Returns the name it was to get.
std::optional<std::string> temporaryTarget(const std::string& name)
{
    static const std::regex pattern(R"(\.(.+)\.[0-9a-f]{1,8}-[0-9a-f]{12}\.tmp)");
    std::smatch m;
    if (!std::regex_match(name, m, pattern))
        return std::nullopt;
    return m[1].str();
}

// The whole of `current` copied into a new file under a temporary name,
// flushed, and then renamed to `path` without replacing anything there.
std::error_code copyInto(const std::string& path, const platform::File& current)
{
    std::error_code ec;
    const std::uint64_t size = current.size(ec);
    if (ec)
        return ec;
    const std::string temporary = temporaryName(path);
    platform::File copy = platform::File::createNew(temporary, &current, ec);
    if (ec)
        return ec;
    std::error_code written;
    ec = platform::readInPieces(current, size, [&](std::uint64_t at, std::span<const std::uint8_t> piece) {
        written = copy.writeAt(at, piece);
        return !written;
    });
    if (!ec)
        ec = written;
    if (!ec)
        ec = copy.sync();
    copy.close();
    if (!ec)
        ec = platform::renameNew(temporary, path);
    if (ec)
        (void)platform::removeFile(temporary);
    return ec;
}

} // namespace

std::string editorMark()
{
    static const std::string own = [] {
        char text[16];
        std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hashOf(computerAndUser())));
        return std::string(text);
    }();
    const std::lock_guard lock(g_markMutex);
    return g_markForTest.empty() ? own : g_markForTest;
}

void setEditorMarkForTest(const std::string& mark)
{
    const std::lock_guard lock(g_markMutex);
    g_markForTest = isMark(mark) ? mark : std::string();
}

std::string backupName(const std::string& saveFile, std::time_t now, std::uint64_t number)
{
    return nameWithMark(saveFile, utcStamp(now), number);
}

std::vector<BackupInfo> backupsOf(const std::string& given)
{
    const auto [folder, base, names] = filesBeside(given);
    const std::string mark = editorMark();
    std::vector<BackupInfo> found;
    for (const std::string& name : names) {
        const std::optional<BackupName> parsed = parseBackupName(base, name);
        if (!parsed)
            continue;
        BackupInfo info{folder + name, parsed->made, parsed->number, BackupOrigin::ThisEditor, parsed->editor, false};
        if (parsed->editor.empty())
            info.origin = BackupOrigin::EarlierVersion;
        else if (parsed->editor != mark || parsed->number == 0)
            info.origin = BackupOrigin::OtherEditor;
        info.stray = info.origin != BackupOrigin::ThisEditor;
        found.push_back(std::move(info));
    }
    std::sort(found.begin(), found.end(), [](const BackupInfo& a, const BackupInfo& b) {
        if (a.stray != b.stray)
            return a.stray;
        if (a.stray && a.made != b.made)
            return a.made < b.made;
        return a.number != b.number ? a.number < b.number : a.path < b.path;
    });
    return found;
}

std::vector<std::string> listBackups(const std::string& saveFile)
{
    std::vector<std::string> paths;
    for (BackupInfo& b : backupsOf(saveFile))
        paths.push_back(std::move(b.path));
    return paths;
}

std::vector<BackupInfo> ownBackupsNewestFirst(const std::string& saveFile)
{
    std::vector<BackupInfo> own;
    std::vector<BackupInfo> all = backupsOf(saveFile);
    for (auto b = all.rbegin(); b != all.rend(); ++b) {
        if (!b->stray)
            own.push_back(std::move(*b));
    }
    return own;
}

std::vector<BackupInfo> backupsNewestFirst(const std::string& saveFile)
{
    std::vector<BackupInfo> all = backupsOf(saveFile);
    std::reverse(all.begin(), all.end());
    std::stable_partition(all.begin(), all.end(), [](const BackupInfo& b) { return !b.stray; });
    return all;
}

static std::vector<BackupInfo> earlierVersionsOwn(const std::vector<BackupInfo>& all)
{
    std::vector<BackupInfo> earlier;
    for (const BackupInfo& b : all) {
        if (b.origin == BackupOrigin::EarlierVersion && b.number != 0 && b.number <= kEarlierLargestNumber)
            earlier.push_back(b);
    }
    std::sort(earlier.begin(), earlier.end(), [](const BackupInfo& a, const BackupInfo& b) {
        return a.number != b.number ? a.number < b.number : a.path < b.path;
    });
    // Those versions' own backups: the longest run of numbers close
    // together (of runs as long, the one made last); the rest they left alone.
    std::size_t bestFrom = 0;
    std::size_t bestTo = 0;
    std::time_t bestMade = 0;
    for (std::size_t from = 0; from < earlier.size();) {
        std::size_t to = from + 1;
        std::time_t made = earlier[from].made;
        while (to < earlier.size() && earlier[to].number - earlier[to - 1].number <= kEarlierLargestGap)
            made = std::max(made, earlier[to++].made);
        if (to - from > bestTo - bestFrom || (to - from == bestTo - bestFrom && made >= bestMade)) {
            bestFrom = from;
            bestTo = to;
            bestMade = made;
        }
        from = to;
    }
    return {earlier.begin() + static_cast<std::ptrdiff_t>(bestFrom), earlier.begin() + static_cast<std::ptrdiff_t>(bestTo)};
}

void takeOverEarlierBackups(const std::string& saveFile)
{
    const std::vector<BackupInfo> all = backupsOf(saveFile);
    if (std::ranges::any_of(all, [](const BackupInfo& b) { return b.origin == BackupOrigin::ThisEditor; }))
        return;
    const std::vector<BackupInfo> earlier = earlierVersionsOwn(all);
    if (earlier.empty())
        return;
    const std::string folder = splitPath(platform::linkTarget(saveFile)).first;
    const std::string base = splitPath(platform::linkTarget(saveFile)).second;
    // Newest first: a power cut halfway leaves the newest taken over, and
    // the default restore finds what it found before.
    for (std::size_t i = earlier.size(); i-- > 0;) {
        const std::string name = platform::fromPath(platform::toPath(earlier[i].path).filename());
        // The time as the name has it, whatever the clock says now.
        const std::string stamp = name.substr(base.size() + 1, 16);
        (void)platform::renameNew(earlier[i].path, nameWithMark(folder + base, stamp, earlier[i].number));
    }
    // No flush of its own: under either name a backup is whole, and the
    // flush of the folder that makes the new backup carries the renames.
}

std::vector<BackupInfo> restorableByDefault(const std::string& saveFile)
{
    std::vector<BackupInfo> own = ownBackupsNewestFirst(saveFile);
    // Those of an earlier version that the first save takes over, as long
    // as it has not: after this editor's own, numbered below them (a power
    // cut can keep the first backup's name and lose the renames).
    std::vector<BackupInfo> earlier = earlierVersionsOwn(backupsOf(saveFile));
    if (!earlier.empty() && (own.empty() || earlier.back().number < own.back().number)) {
        own.insert(own.end(), earlier.rbegin(), earlier.rend());
    }
    return own;
}

namespace {

// One above the newest of this editor's backups of the savegame.
std::uint64_t nextNumber(const std::vector<BackupInfo>& ownNewestFirst)
{
    return ownNewestFirst.empty() ? 1 : ownNewestFirst.front().number + 1;
}

} // namespace

MadeBackup makeBackup(const std::string& saveFile, const platform::File& current, const platform::FileId& currentId,
                       std::time_t now, ReplacePurpose purpose)
{
    // The backup is made, but a save that goes on must find it after a
    // power cut; else it goes again and nothing is written.
    const auto flushed = [&](const std::string& path) {
        if (const std::error_code ec = platform::syncFolder(path)) {
            (void)platform::removeFile(path);
            throw base::FileAccessError(
                base::message(worded(purpose, base::Msg::BackupFolderNotFlushed), {saveFile, platform::describe(ec)}));
        }
        return MadeBackup{path, false};
    };
    takeOverEarlierBackups(saveFile);
    const std::vector<BackupInfo> backups = ownBackupsNewestFirst(saveFile);
    // A backup that is a second name of the savegame itself was left by a
    // save stopped between its link and its exchange: it is this save's
    // backup too, not one more of the same bytes.
    std::string reused;
    for (const BackupInfo& b : backups) {
        std::error_code ec;
        if (platform::idOf(b.path, ec) != currentId || ec)
            continue;
        if (reused.empty())
            reused = b.path;
        else
            (void)platform::removeFile(b.path);
    }
    if (!reused.empty())
        return {flushed(reused).path, true};
    std::uint64_t number = nextNumber(backups);
    // Another program may take a name between the look and the link; the
    // next number is then tried. Only this editor's names can be in the way.
    for (int attempt = 0;; ++attempt, ++number) {
        const std::string path = backupName(saveFile, now, number);
        std::error_code ec = platform::hardLink(saveFile, path);
        if (!ec) {
            // The name was linked by path: it must be the file that was checked.
            std::error_code idError;
            if (platform::idOf(path, idError) == currentId && !idError)
                return flushed(path);
            (void)platform::removeFile(path);
            throw SaveRefusedError(changedOnDisk(saveFile, purpose));
        }
        if (ec == std::errc::file_exists && attempt < 1000)
            continue;
        // No hard links here (FAT, some shares): a copy that is whole before it
        // has a backup's name.
        ec = copyInto(path, current);
        if (!ec)
            return flushed(path);
        if (ec == std::errc::file_exists && attempt < 1000)
            continue;
        throw base::FileAccessError(
            base::message(worded(purpose, base::Msg::BackupFailed), {path, saveFile, platform::describe(ec)}));
    }
}

std::string keepAsBackup(const std::string& saveFile, const std::string& at, std::time_t now)
{
    std::uint64_t number = nextNumber(ownBackupsNewestFirst(saveFile));
    for (int attempt = 0; attempt < 1000; ++attempt, ++number) {
        const std::string name = backupName(saveFile, now, number);
        const std::error_code ec = platform::renameNew(at, name);
        if (ec == std::errc::file_exists)
            continue;
        if (ec)
            break;
        (void)platform::syncFolder(saveFile);
        return name;
    }
    return at;
}

void pruneBackups(const std::string& saveFile, const std::string& justMade, std::size_t keep)
{
    const std::vector<BackupInfo> own = ownBackupsNewestFirst(saveFile);
    for (std::size_t i = keep; i < own.size(); ++i) {
        if (own[i].path != justMade)
            (void)platform::removeFile(own[i].path);
    }
}

std::string temporaryName(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    const auto [folder, base] = splitPath(path);
    // The process number tells apart editors that share the seed (forked).
    // temporaryTarget reads exactly this form.
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "%x-%08x%04x", static_cast<unsigned>(platform::processId()), seed,
                  counter.fetch_add(1) & 0xFFFFu);
    return folder + "." + base + "." + suffix + ".tmp";
}

void removeUnfinishedSaves(const std::string& given)
{
    const auto [folder, base, names] = filesBeside(given);
    std::vector<std::string> unfinished;
    for (const std::string& name : names) {
        const std::optional<std::string> target = temporaryTarget(name);
        // The savegame's new file, or a copy that was to become one of its backups.
        if (target && (*target == base || parseBackupName(base, *target)))
            unfinished.push_back(folder + name);
    }
    for (const std::string& path : unfinished)
        (void)platform::removeFile(path);
}

} // namespace savegame
