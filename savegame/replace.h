#pragma once
// Putting new content in the place of a savegame so that its path holds the
// old savegame or the new one, whole, at every instant; with a backup of the
// old one that is whole by construction; and only while the savegame is
// still the one the content was made from.

#include "base/errors.h"
#include "savegame/saveerrors.h"
#include "platform/files.h"
#include "savegame/progress.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <system_error>

namespace savegame {

// The steps of a replace, in order, as a test sees them.
enum class ReplaceStep {
    Locked,         // the savegame is locked and still the one expected
    Written,        // the new content is in the new file
    Flushed,        // ... and on the disk
    BackedUp,       // the backup is made
    BeforeCheck,    // the last look at the savegame and the rename come next
    Placing,        // the new file is put in place next; where the old file
                    // can be kept aside by that step (an exchange of two names,
                    // Windows' replace), the last look comes after it
    PuttingBack,    // the look found a game's save: it is put back in place next
    PutBack,        // ... it is back, this save's own new file removed; the
                    // look at what is at the path comes next
    Replaced,       // the new savegame is in its place, and the save stands; an
                    // error returned here stands for the folder's flush failing
};

// A test seam: called after each step. An error returned stands for that
// step failing with it; the game can be played writing the savegame here.
using ReplaceHook = std::function<std::error_code(ReplaceStep)>;

// What the savegame on disk must still be for the replace to go ahead.
struct ExpectedFile {
    platform::FileId id;
    std::span<const std::uint8_t> bytes;
};

struct ReplaceOptions {
    ReplacePurpose purpose = ReplacePurpose::Save;
    // Nothing: whatever file is there is backed up and replaced (restore).
    std::optional<ExpectedFile> expected;
    const ReplaceHook* hook = nullptr;
    Progress* progress = nullptr; // one step once locked and checked, one once written
    // Where there is no savegame to take them from: whose mode a new one gets.
    const platform::File* modeOf = nullptr;
    std::time_t now = 0;          // for the backup's name; 0: the clock
};

struct ReplaceResult {
    std::string backup;  // empty when there was no file to back up (only a restore allows that)
    // Not empty: the new savegame is in place, but something after that
    // failed (the folder's flush); says so, for the player to see.
    std::string warning;
    // The content was byte for byte the savegame expected: nothing was
    // written and no backup made.
    bool unchanged = false;
};

// The content of a new savegame: pieces of bytes, written one after the other.
using Pieces = std::span<const std::span<const std::uint8_t>>;

// Replaces the savegame at `path` by `content`, keeping the file as it was
// as a backup, and prunes the backups. Throws base::FileAccessError, or
// SaveRefusedError when the savegame is no longer the one expected; then
// the savegame and its backups are as they were, except that a game's save
// that could not go back in place is kept as the newest backup, and the
// message names it. Content equal to the expected savegame changes
// nothing: the result says so, and nothing is written. Once the new savegame is in place nothing throws: what
// fails after that is the result's warning.
ReplaceResult replaceSavegame(const std::string& path, Pieces content, const ReplaceOptions& options);

// The same for content that is one piece (a restore's backup, a test's bytes).
inline ReplaceResult replaceSavegame(const std::string& path, std::span<const std::uint8_t> bytes,
                                     const ReplaceOptions& options)
{
    const std::span<const std::uint8_t> one[] = {bytes};
    return replaceSavegame(path, Pieces(one), options);
}

} // namespace savegame
