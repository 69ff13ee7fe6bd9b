#pragma once
// Putting a backup back in the place of its savegame: the one restore the
// window and the command line share. It goes through the same replace as a
// save, so the savegame as it is now is kept as the newest backup.

#include "savegame/replace.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace savegame {

struct RestoreOptions {
    const ReplaceHook* hook = nullptr; // a test seam between the replace's steps
    std::time_t now = 0;               // for the new backup's name; 0: the clock
    // A test seam: called with the backup's path once it is read, before it
    // is looked at again; the game can be played writing it here.
    std::function<void(const std::string&)> afterRead;
};

struct RestoreResult {
    std::string restoredFrom;          // the backup whose bytes are in place now
    std::string keptAs;                // the backup of the savegame as it was; empty when there was none
    // Newer backups passed over because they hold what the savegame holds
    // (a save killed before its end leaves one), newest first.
    std::vector<std::string> skipped;
    std::string warning;               // what went wrong after the restore stood (the folder's flush)
    // The backup holds byte for byte what the savegame holds: nothing was
    // written and no backup made.
    bool unchanged = false;
    std::uint64_t size = 0;
    std::string title;                 // as the game writes it (Windows-1252)
};

// Puts `backup` in the place of `saveFile` (any file that loads, whoever
// made it), or, where `backup` is empty, the newest backup this editor made
// that loads and differs from the savegame. Only a backup that loads is put back, and only if it did not
// change while it was read. Throws base::FileAccessError, SaveRefusedError
// (a backup being written, a savegame changed meanwhile) or the load's error;
// then nothing was written. This editor's old backups are pruned as after a save.
RestoreResult restoreBackup(const std::string& saveFile, const std::string& backup, const RestoreOptions& options = {});

} // namespace savegame
