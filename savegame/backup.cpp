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
#include <optional>
#include <random>
#include <regex>
#include <system_error>

namespace savegame {
namespace {


// Numbers beyond nine digits are not this program's; they are not taken as
// backups, so a name cannot claim a number no later backup can pass.
constexpr std::uint64_t kLargestNumber = 999'999'999;
// This program numbers each backup one above the newest of the savegame's
// own, so their numbers lie close together: a number further than this from
// the next one below begins another run.
constexpr std::uint64_t kLargestGap = 1000;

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
};

// `name` as a backup of the savegame named `base`: "<base>.<UTC time>-<number>.bak".
std::optional<BackupName> parseBackupName(const std::string& base, const std::string& name)
{
    static const std::regex pattern(R"(\.(\d{8}T\d{6}Z)-([1-9]\d{0,8})\.bak)");
    if (name.size() <= base.size() || name.compare(0, base.size(), base) != 0)
        return std::nullopt;
    std::smatch m;
    const std::string rest = name.substr(base.size());
    if (!std::regex_match(rest, m, pattern))
        return std::nullopt;
    const std::uint64_t number = std::stoull(m[2].str());
    if (number > kLargestNumber)
        return std::nullopt;
    return BackupName{parseStamp(m[1].str()), number};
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

std::string backupFailed(const std::string& path, const std::string& saveFile, const std::error_code& ec)
{
    return base::message(base::Msg::BackupFailed, {path, saveFile, platform::describe(ec)});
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

std::string backupName(const std::string& saveFile, std::time_t now, std::uint64_t number)
{
    return saveFile + "." + utcStamp(now) + "-" + std::to_string(number) + ".bak";
}

std::vector<BackupInfo> backupsOf(const std::string& given)
{
    const auto [folder, base, names] = filesBeside(given);
    std::vector<BackupInfo> found;
    for (const std::string& name : names) {
        const std::optional<BackupName> parsed = parseBackupName(base, name);
        if (parsed)
            found.push_back({folder + name, parsed->made, parsed->number, true});
    }
    std::sort(found.begin(), found.end(), [](const BackupInfo& a, const BackupInfo& b) {
        return a.number != b.number ? a.number < b.number : a.path < b.path;
    });
    // The runs of numbers, and the savegame's own among them: a stray name
    // is one file, a real run grows by one with every save.
    std::size_t bestFrom = 0;
    std::size_t bestTo = 0;
    std::time_t bestMade = 0;
    for (std::size_t from = 0; from < found.size();) {
        std::size_t to = from + 1;
        std::time_t made = found[from].made;
        while (to < found.size() && found[to].number - found[to - 1].number <= kLargestGap)
            made = std::max(made, found[to++].made);
        if (to - from > bestTo - bestFrom || (to - from == bestTo - bestFrom && made >= bestMade)) {
            bestFrom = from;
            bestTo = to;
            bestMade = made;
        }
        from = to;
    }
    for (std::size_t i = bestFrom; i < bestTo; ++i)
        found[i].stray = false;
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

namespace {

// One above the newest of the savegame's own backups.
std::uint64_t nextNumber(const std::vector<BackupInfo>& ownNewestFirst)
{
    return ownNewestFirst.empty() ? 1 : ownNewestFirst.front().number + 1;
}

} // namespace

MadeBackup makeBackup(const std::string& saveFile, const platform::File& current, const platform::FileId& currentId,
                       std::time_t now)
{
    // The backup is made, but a save that goes on must find it after a
    // power cut; else it goes again and nothing is written.
    const auto flushed = [&](const std::string& path) {
        if (const std::error_code ec = platform::syncFolder(path)) {
            (void)platform::removeFile(path);
            throw base::FileAccessError(
                base::message(base::Msg::BackupFolderNotFlushed, {saveFile, platform::describe(ec)}));
        }
        return MadeBackup{path, false};
    };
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
    // next number is then tried.
    for (int attempt = 0; attempt < 100; ++attempt, ++number) {
        if (number > kLargestNumber)
            break;
        const std::string path = backupName(saveFile, now, number);
        std::error_code ec = platform::hardLink(saveFile, path);
        if (!ec) {
            // The name was linked by path: it must be the file that was checked.
            std::error_code idError;
            if (platform::idOf(path, idError) == currentId && !idError)
                return flushed(path);
            (void)platform::removeFile(path);
            throw SaveRefusedError(changedOnDisk(saveFile));
        }
        if (ec == std::errc::file_exists)
            continue;
        // No hard links here (FAT, some shares): a copy that is whole before it
        // has a backup's name.
        ec = copyInto(path, current);
        if (!ec)
            return flushed(path);
        if (ec == std::errc::file_exists)
            continue;
        throw base::FileAccessError(backupFailed(path, saveFile, ec));
    }
    // Only a file that claims the last numbers by itself stops the numbering.
    const std::string inTheWay = backups.empty() ? backupName(saveFile, now, kLargestNumber) : backups.front().path;
    throw base::FileAccessError(base::message(base::Msg::BackupLastNumber, {saveFile, inTheWay}));
}

std::string keepAsBackup(const std::string& saveFile, const std::string& at, std::time_t now)
{
    std::uint64_t number = nextNumber(ownBackupsNewestFirst(saveFile));
    for (int attempt = 0; attempt < 100 && number <= kLargestNumber; ++attempt, ++number) {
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
