#include "savegame/backup.h"

#include "platform/bytebuffer.h"
#include "base/errors.h"
#include "platform/folder.h"
#include "platform/paths.h"
#include "savegame/replace.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <regex>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace savegame {
namespace {

// Numbers beyond nine digits are not this program's; they are not taken as
// backups, so a name cannot claim a number no later backup can pass.
constexpr std::uint64_t kLargestNumber = 999'999'999;

std::string utcStamp(std::time_t now)
{
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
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
#ifdef _WIN32
    return _mkgmtime(&utc);
#else
    return timegm(&utc);
#endif
}

// The savegame's folder as given, whatever its separators, and its name.
std::pair<std::string, std::string> splitPath(const std::string& saveFile)
{
    const std::string base = platform::fromPath(platform::toPath(saveFile).filename());
    return {saveFile.substr(0, saveFile.size() - base.size()), base};
}

std::uint64_t nextNumber(const std::string& saveFile)
{
    std::uint64_t largest = 0;
    for (const BackupInfo& b : backupsOf(saveFile))
        largest = std::max(largest, b.number);
    return largest + 1;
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
    constexpr std::uint64_t kPiece = std::uint64_t{4} << 20;
    platform::ByteBuffer piece;
    try {
        piece.assignZeroed(static_cast<std::size_t>(std::min(kPiece, std::max<std::uint64_t>(size, 1))));
    } catch (const std::bad_alloc&) {
        ec = std::make_error_code(std::errc::not_enough_memory);
    }
    for (std::uint64_t at = 0; !ec && at < size; at += piece.size()) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), size - at));
        ec = current.readAt(at, {piece.data(), n});
        if (!ec)
            ec = copy.writeAt(at, {piece.data(), n});
    }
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
    // Beside the file itself where the savegame is reached through a link.
    const std::string saveFile = platform::linkTarget(given);
    const auto [folder, base] = splitPath(saveFile);
    static const std::regex pattern(R"(\.(\d{8}T\d{6}Z)-([1-9]\d{0,8})\.bak)");
    std::vector<BackupInfo> found;
    std::error_code ec;
    for (const std::string& name : platform::regularFilesIn(folder, ec)) {
        if (name.size() <= base.size() || name.compare(0, base.size(), base) != 0)
            continue;
        std::smatch m;
        const std::string rest = name.substr(base.size());
        if (!std::regex_match(rest, m, pattern))
            continue;
        const std::uint64_t number = std::stoull(m[2].str());
        if (number > kLargestNumber)
            continue;
        found.push_back({folder + name, parseStamp(m[1].str()), number});
    }
    std::sort(found.begin(), found.end(), [](const BackupInfo& a, const BackupInfo& b) {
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
    std::uint64_t number = nextNumber(saveFile);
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
                return path;
            (void)platform::removeFile(path);
            throw SaveRefusedError(changedOnDisk(saveFile));
        }
        if (ec == std::errc::file_exists)
            continue;
        // No hard links here (FAT, some shares): a copy that is whole before it
        // has a backup's name.
        ec = copyInto(path, current);
        if (!ec)
            return path;
        if (ec == std::errc::file_exists)
            continue;
        throw base::FileAccessError(backupFailed(path, saveFile, ec));
    }
    throw base::FileAccessError("Cannot write a backup of '" + saveFile
                                    + "': no free backup number is left; remove its old backups. Nothing was written");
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
    // removeUnfinishedSaves knows exactly this form.
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "%x-%08x%04x", static_cast<unsigned>(getpid()), seed,
                  counter.fetch_add(1) & 0xFFFFu);
    return folder + "." + base + "." + suffix + ".tmp";
}

void removeUnfinishedSaves(const std::string& given)
{
    const std::string saveFile = platform::linkTarget(given);
    const auto [folder, base] = splitPath(saveFile);
    static const std::regex suffix(R"(\.[0-9a-f]{1,8}-[0-9a-f]{12}\.tmp)");
    const std::string prefix = "." + base;
    std::vector<std::string> unfinished;
    std::error_code ec;
    for (const std::string& name : platform::regularFilesIn(folder, ec)) {
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0
            && std::regex_match(name.substr(prefix.size()), suffix))
            unfinished.push_back(folder + name);
    }
    for (const std::string& path : unfinished)
        (void)platform::removeFile(path);
}

} // namespace savegame
