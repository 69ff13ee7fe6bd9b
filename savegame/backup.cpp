#include "savegame/backup.h"

#include "platform/filepieces.h"
#include "base/errors.h"
#include "platform/folder.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "savegame/replace.h"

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
// This program numbers each backup one above the largest it finds, so its
// backups' numbers lie close together: a name whose number is further than
// this above the one below was not made here. It is then no backup: neither
// the newest nor a bar to the next number.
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
    return "Cannot write the backup '" + path + "' of '" + saveFile + "': " + platform::describe(ec)
           + ". Nothing was written";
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
            found.push_back({folder + name, parsed->made, parsed->number});
    }
    std::sort(found.begin(), found.end(), [](const BackupInfo& a, const BackupInfo& b) {
        return a.number != b.number ? a.number < b.number : a.path < b.path;
    });
    for (std::size_t i = 1; i < found.size(); ++i) {
        if (found[i].number - found[i - 1].number > kLargestGap) {
            found.resize(i);
            break;
        }
    }
    return found;
}

std::vector<std::string> listBackups(const std::string& saveFile)
{
    std::vector<std::string> paths;
    for (BackupInfo& b : backupsOf(saveFile))
        paths.push_back(std::move(b.path));
    return paths;
}

std::string makeBackup(const std::string& saveFile, const platform::File& current, const platform::FileId& currentId,
                       std::time_t now)
{
    // A backup that is a second name of the savegame itself was left by a
    // save stopped before its rename. It holds no history, and the game's
    // next save in place would change it too: the backup made now replaces it.
    for (const BackupInfo& b : backupsOf(saveFile)) {
        std::error_code ec;
        if (platform::idOf(b.path, ec) == currentId && !ec)
            (void)platform::removeFile(b.path);
    }
    // The backup is made, but a save that goes on must find it after a
    // power cut; else it goes again and nothing is written.
    const auto flushed = [&](const std::string& path) {
        if (const std::error_code ec = platform::syncFolder(path)) {
            (void)platform::removeFile(path);
            throw base::FileAccessError("Cannot save '" + saveFile + "': flushing its folder to the disk failed: "
                                        + platform::describe(ec) + ". Nothing was written");
        }
        return path;
    };
    const std::vector<BackupInfo> backups = backupsOf(saveFile);
    std::uint64_t number = backups.empty() ? 1 : backups.back().number + 1;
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
    const std::string inTheWay = backups.empty() ? backupName(saveFile, now, kLargestNumber) : backups.back().path;
    throw base::FileAccessError("Cannot write a backup of '" + saveFile + "': '" + inTheWay
                                + "' bears the last number a backup can have; move it away. Nothing was written");
}

void pruneBackups(const std::string& saveFile, const std::string& justMade, std::size_t keep)
{
    const std::vector<BackupInfo> backups = backupsOf(saveFile);
    if (backups.size() <= keep)
        return;
    for (std::size_t i = 0; i + keep < backups.size(); ++i) {
        if (backups[i].path == justMade)
            continue;
        (void)platform::removeFile(backups[i].path);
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
