#pragma once
// Backups of a savegame as it was before a save replaced it, kept beside it
// as "SAVE3.sav.20261215T032405Z-3f2a9c01-17.bak": the UTC time the backup
// was made, the mark of the editor that made it (one per user and computer)
// and a number one above that of every backup that editor made of the
// savegame. The mark is how an editor knows its own backups: a folder synced
// between two computers holds the backups of two editors, and each prunes
// and restores only its own. The number alone orders an editor's backups,
// so that many saves within a second and a clock that moves back or forth
// lose no backup and keep none for good.
//
// Earlier versions named backups without a mark ("...-17.bak"). The first
// save that finds no backup of this editor takes those over once, by the
// rule those versions kept them by (the longest run of numbers close
// together), by giving them this editor's mark.

#include "platform/files.h"
#include "savegame/saveerrors.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace savegame {

constexpr std::size_t kBackupsKept = 10;

// Where a file under a backup's name seems to come from.
enum class BackupOrigin {
    ThisEditor,     // made by this editor: pruned, restored by default
    OtherEditor,    // another editor's mark (another computer, another user)
    EarlierVersion, // the name earlier versions gave, not taken over
};

// This editor's mark: eight hex digits made from the computer's and the
// user's identity, the same for every run.
std::string editorMark();
// A test seam: another mark from here on, as another computer's editor
// has (eight hex digits); empty: the computer's own again.
void setEditorMarkForTest(const std::string& mark);

struct BackupInfo {
    std::string path;
    std::time_t made = 0;       // from its name, UTC
    std::uint64_t number = 0;   // the order in which its editor made them
    BackupOrigin origin = BackupOrigin::ThisEditor;
    std::string editor;         // the mark in its name; empty for an earlier version's
    // Not made by this editor: listed, restorable by name, but never the
    // default restore, never a bar to the next number and never pruned.
    bool stray = false;
};

// Every file beside `saveFile` (beside the file it links to, if it is a
// link) that bears a backup's name for it, regular files only: first those
// of other editors and earlier versions, oldest first by the time in their
// names, then this editor's, oldest first by number.
std::vector<BackupInfo> backupsOf(const std::string& saveFile);
// Their paths, in that order.
std::vector<std::string> listBackups(const std::string& saveFile);
// This editor's backups of the savegame, newest first.
std::vector<BackupInfo> ownBackupsNewestFirst(const std::string& saveFile);
// What restore without a name chooses from, newest first: this editor's
// backups, then those of an earlier version that a save takes over where
// none has yet (numbered below this editor's).
std::vector<BackupInfo> restorableByDefault(const std::string& saveFile);
// Every file under a backup's name as a player is shown them: this
// editor's newest first, then the others, newest first.
std::vector<BackupInfo> backupsNewestFirst(const std::string& saveFile);

// The name of a backup of `saveFile` made by this editor at `now` with
// number `number`.
std::string backupName(const std::string& saveFile, std::time_t now, std::uint64_t number);

// Where there is no backup of this editor yet: gives the backups that
// earlier versions made of the savegame (by their rule) this editor's mark,
// newest first, each in one rename, so that a power cut leaves each under
// one name or the other. Only for a caller that holds the savegame's lock.
// Best effort: a backup that cannot be renamed stays as it was.
void takeOverEarlierBackups(const std::string& saveFile);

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
                       std::time_t now, ReplacePurpose purpose = ReplacePurpose::Save);

// Gives the file at `at`, which is not this program's (a game's save that
// could not go back in the savegame's place), the name of the savegame's
// newest backup, so that `backups` lists it and `restore` takes it, and no
// clean-up removes it. Returns the name it has now (`at` where the rename
// failed).
std::string keepAsBackup(const std::string& saveFile, const std::string& at, std::time_t now);

// Removes all but the `keep` newest of this editor's backups of the
// savegame, never `justMade` and never another's. Best effort: a backup that cannot be removed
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
