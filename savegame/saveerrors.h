#pragma once
// The failures of a save, a backup and a restore that are not the system's.

#include "base/errors.h"

#include <string>

namespace savegame {

// A save (or restore) that is not made because it would write something
// wrong: the savegame is no longer the one loaded, a backup is being written.
class SaveRefusedError : public base::Error {
public:
    using base::Error::Error;
};

// What a replace of the savegame is for, which its messages say.
enum class ReplacePurpose { Save, Restore };

// The message of a save's failure as a restore says it where it is one.
inline base::Msg worded(ReplacePurpose purpose, base::Msg saving)
{
    using base::Msg;
    if (purpose == ReplacePurpose::Save)
        return saving;
    switch (saving) {
    case Msg::SaveCannotSaveLead:
    case Msg::SaveCannotOpenLead:
    case Msg::SaveCannotReadLead: return Msg::RestoreCannotLead;
    case Msg::SaveInUse: return Msg::RestoreInUse;
    case Msg::SaveFileGone: return Msg::RestoreFileGone;
    case Msg::SaveKeepsReplacing: return Msg::RestoreKeepsReplacing;
    case Msg::SaveCannotCreate: return Msg::RestoreCannotCreate;
    case Msg::SaveWritingFailed: return Msg::RestoreWritingFailed;
    case Msg::SaveFlushingFailed: return Msg::RestoreFlushingFailed;
    case Msg::SaveBackupLead: return Msg::RestoreBackupLead;
    case Msg::SaveCannotPlaceLead: return Msg::RestoreCannotPlace;
    case Msg::SaveMovedAside: return Msg::RestoreMovedAside;
    case Msg::SaveGameRemovedIt: return Msg::RestoreGameRemovedIt;
    case Msg::SavePutBackFailed: return Msg::RestorePutBackFailed;
    case Msg::SaveChangedMeanwhile: return Msg::RestoreChangedMeanwhile;
    case Msg::SaveChangedOnDisk: return Msg::RestoreChangedOnDisk;
    case Msg::SaveFolderNotFlushed: return Msg::RestoreFolderNotFlushed;
    case Msg::BackupFailed: return Msg::RestoreBackupFailed;
    case Msg::BackupFolderNotFlushed: return Msg::RestoreBackupFolderNotFlushed;
    default: return saving;
    }
}

// The message of a savegame that is no longer the one loaded.
inline std::string changedOnDisk(const std::string& path, ReplacePurpose purpose = ReplacePurpose::Save)
{
    return base::message(worded(purpose, base::Msg::SaveChangedOnDisk), {path});
}

} // namespace savegame
