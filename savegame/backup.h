#pragma once
// Backups of a savegame as it was before a save replaced it, kept beside it
// as "SAVE3.sav.20261215T032405Z-17.bak": the UTC time the backup was made
// and a number one above that of every backup the savegame has. The number
// alone orders them, so that many saves within a second and a clock that
// moves back or forth lose no backup and keep none for good.

#include "platform/files.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace savegame {

constexpr std::size_t kBackupsKept = 10;

struct BackupInfo {
    std::string path;
    std::time_t made = 0;       // from its name, UTC
    std::uint64_t number = 0;   // the order in which the backups were made
};

// The backups of `saveFile` (of the file it links to, if it is a link):
// regular files whose names this program makes for it, oldest first; not
// those whose numbers lie far above the others (not made by this program).
std::vector<BackupInfo> backupsOf(const std::string& saveFile);
// Their paths, oldest first.
std::vector<std::string> listBackups(const std::string& saveFile);

// The name of a backup of `saveFile` made at `now` with number `number`.
std::string backupName(const std::string& saveFile, std::time_t now, std::uint64_t number);

// Makes a new backup of `saveFile`, open as `current` and known to be the
// file `currentId`: a second name of that very file where the file system
// has hard links, else a copy written under a temporary name and renamed, so
// that a file under a backup name is always complete. Returns its path;
// throws base::FileAccessError when no backup could be made.
std::string makeBackup(const std::string& saveFile, const platform::File& current, const platform::FileId& currentId,
                       std::time_t now);

// Removes all but the `keep` newest backups of `saveFile`, never `justMade`.
// Best effort: a backup that cannot be removed stays.
void pruneBackups(const std::string& saveFile, const std::string& justMade, std::size_t keep = kBackupsKept);

// A name for a new temporary file beside `path`, hidden where names starting
// with a dot are, and never a backup's or a savegame's name.
std::string temporaryName(const std::string& path);

// Removes the temporary files beside `saveFile` that saves of it stopped
// before their end (killed, power lost) left: regular files with exactly the
// names temporaryName gives for the savegame or for one of its backups (a
// copy killed before its rename), nothing else. Only for a caller that holds the
// savegame's lock, so that no save that is still running loses its file.
// Best effort: a file that cannot be removed stays.
void removeUnfinishedSaves(const std::string& saveFile);

} // namespace savegame
