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
    // Not one of this savegame's saves made (copied in from elsewhere, left
    // from an old run of numbers): listed, but never the newest, never a bar
    // to the next number and never pruned.
    bool stray = false;
};

// Every file beside `saveFile` (beside the file it links to, if it is a
// link) that bears a backup's name for it, regular files only, oldest first
// by number. The savegame's own backups are the longest run of numbers that
// lie within kLargestGap of each other (of runs as long, the one made last);
// the others are strays.
std::vector<BackupInfo> backupsOf(const std::string& saveFile);
// Their paths, oldest first.
std::vector<std::string> listBackups(const std::string& saveFile);
// The savegame's own backups, newest first, without the strays.
std::vector<BackupInfo> ownBackupsNewestFirst(const std::string& saveFile);
// Every file under a backup's name as a player is shown them: the
// savegame's own newest first, then the strays.
std::vector<BackupInfo> backupsNewestFirst(const std::string& saveFile);

// The name of a backup of `saveFile` made at `now` with number `number`.
std::string backupName(const std::string& saveFile, std::time_t now, std::uint64_t number);

// Makes a new backup of `saveFile`, open as `current` and known to be the
// file `currentId`: a second name of that very file where the file system
// has hard links, else a copy written under a temporary name and renamed, so
// that a file under a backup name is always complete. A backup that already
// is a second name of that file (a save killed before its end made it) is
// the backup, and no other is made. Returns its path; throws
// base::FileAccessError when no backup could be made.
struct MadeBackup {
    std::string path;
    bool reused = false; // it was there before
};
MadeBackup makeBackup(const std::string& saveFile, const platform::File& current, const platform::FileId& currentId,
                       std::time_t now);

// Gives the file at `at`, which is not this program's (a game's save that
// could not go back in the savegame's place), the name of the savegame's
// newest backup, so that `backups` lists it and `restore` takes it, and no
// clean-up removes it. Returns the name it has now (`at` where the rename
// failed).
std::string keepAsBackup(const std::string& saveFile, const std::string& at, std::time_t now);

// Removes all but the `keep` newest of the savegame's own backups, never
// `justMade` and never a stray. Best effort: a backup that cannot be removed
// stays.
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
