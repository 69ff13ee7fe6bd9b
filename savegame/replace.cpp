#include "savegame/replace.h"

#include "platform/filepieces.h"
#include "platform/paths.h"
#include "savegame/backup.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace savegame {
namespace {

using base::FileAccessError;

constexpr const char* kNothing = ". Nothing was written";
// Long enough for another editor to finish a save of a large savegame.
constexpr int kLockWaitMs = 60'000;

// Whether `file` holds exactly `bytes` (`same`), read piece by piece so that
// no third copy of a large savegame is held. An error: it could not be read.
std::error_code holdsExactly(const platform::File& file, std::span<const std::uint8_t> bytes, bool& same)
{
    same = false;
    std::error_code ec;
    const std::uint64_t size = file.size(ec);
    if (ec || size != bytes.size())
        return ec;
    bool differs = false;
    ec = platform::readInPieces(file, size, [&](std::uint64_t at, std::span<const std::uint8_t> piece) {
        differs = std::memcmp(piece.data(), bytes.data() + at, piece.size()) != 0;
        return !differs;
    });
    same = !ec && !differs;
    return ec;
}

// Removes what a replace that did not end made: its new file and its backup.
class Leftovers {
public:
    explicit Leftovers(const std::string& saveFile) : m_saveFile(saveFile) {}
    ~Leftovers()
    {
        if (!temporary.empty())
            (void)platform::removeFile(temporary);
        if (!backup.empty()) {
            // A backup that is a second name of the savegame stays listed on
            // Windows, once removed, until the last program that holds the
            // savegame (the game) lets go of it. Under a temporary name it is
            // out of sight at once; a later save removes what is left.
            const std::string aside = temporaryName(m_saveFile);
            (void)platform::removeFile(platform::renameNew(backup, aside) ? backup : aside);
        }
    }
    std::string temporary;
    std::string backup;

private:
    std::string m_saveFile;
};

// The game's file, left under a temporary name of ours where it could not
// be put back in its place: under a backup's name the next save's clean-up
// leaves it, `backups` lists it and `restore` puts it back. Returns the name
// it has now.
std::string keepAsBackup(const std::string& saveFile, const std::string& at, std::time_t now)
{
    std::uint64_t number = 1;
    for (const BackupInfo& b : backupsOf(saveFile))
        number = std::max(number, b.number + 1);
    const std::string name = backupName(saveFile, now, number);
    if (platform::renameNew(at, name))
        return at;
    (void)platform::syncFolder(saveFile);
    return name;
}

} // namespace

std::string changedOnDisk(const std::string& path)
{
    return "'" + path + "' has changed on disk since it was loaded (did the game save over it?). "
           "Nothing was written; load it again";
}

ReplaceResult replaceSavegame(const std::string& given, Pieces content, const ReplaceOptions& options)
{
    // A savegame reached through a link is replaced where it is, and the
    // link stays.
    const std::string path = platform::linkTarget(given);
    const std::string label = "'" + given + "'";
    const auto failed = [&](const std::string& what, const std::error_code& ec) {
        if (ec == platform::FileErrc::inUse)
            return FileAccessError("Cannot save " + label
                                   + ": another program (the game?) holds it open; close the game and save again"
                                   + kNothing);
        return FileAccessError(what + ": " + platform::describe(ec) + kNothing);
    };
    const auto hook = [&](ReplaceStep step) {
        return options.hook != nullptr && *options.hook ? (*options.hook)(step) : std::error_code{};
    };

    // The savegame, locked against other editors, and still the file that
    // the path names once the lock is held.
    platform::File current;
    platform::FileId currentId;
    bool exists = true;
    for (int attempt = 0;; ++attempt) {
        std::error_code ec;
        current = platform::File::openRead(path, ec);
        if (ec == std::errc::no_such_file_or_directory) {
            if (options.expected)
                throw FileAccessError("Cannot save " + label + ": the file no longer exists" + kNothing);
            exists = false;
            break;
        }
        if (ec)
            throw failed("Cannot open " + label, ec);
        if (const std::error_code rc = current.lockExclusive(kLockWaitMs))
            throw failed("Cannot save " + label, rc);
        currentId = current.id(ec);
        if (ec)
            throw failed("Cannot save " + label, ec);
        std::error_code idError;
        if (platform::idOf(path, idError) == currentId && !idError)
            break;
        // Another program put a new file in its place meanwhile.
        if (options.expected)
            throw SaveRefusedError(changedOnDisk(given));
        if (attempt == 10)
            throw FileAccessError("Cannot save " + label + ": another program keeps replacing it" + kNothing);
    }
    if (exists) {
        if (const std::error_code ec = platform::checkWritable(path))
            throw failed("Cannot save " + label, ec);
    }
    if (options.expected) {
        std::error_code ec;
        const std::uint64_t size = current.size(ec);
        if (ec)
            throw failed("Cannot save " + label, ec);
        if (currentId != options.expected->id || size != options.expected->bytes.size())
            throw SaveRefusedError(changedOnDisk(given));
    }
    if (const std::error_code ec = hook(ReplaceStep::Locked))
        throw failed("Cannot save " + label, ec);
    // What earlier saves that were stopped left beside it; none can be
    // running while the lock is held.
    removeUnfinishedSaves(path);
    if (options.progress != nullptr)
        options.progress->step();

    // The new content in a new file beside the savegame, on the disk before
    // anything else changes.
    Leftovers leftovers(path);
    platform::File fresh;
    {
        std::error_code ec;
        for (int attempt = 0; attempt < 10; ++attempt) {
            leftovers.temporary = temporaryName(path);
            fresh = platform::File::createNew(leftovers.temporary, exists ? &current : options.modeOf, ec);
            if (ec != std::errc::file_exists)
                break;
        }
        if (ec) {
            leftovers.temporary.clear();
            throw failed("Cannot save " + label + ": cannot create a new file in its folder", ec);
        }
        ec = fresh.writePiecesAt(0, content);
        if (!ec)
            ec = hook(ReplaceStep::Written);
        if (ec)
            throw failed("Cannot save " + label + ": writing the new savegame failed", ec);
        ec = fresh.sync();
        if (!ec)
            ec = hook(ReplaceStep::Flushed);
        if (ec)
            throw failed("Cannot save " + label + ": flushing the new savegame to the disk failed", ec);
        fresh.close();
    }

    const std::time_t now = options.now != 0 ? options.now : std::time(nullptr);
    if (exists)
        leftovers.backup = makeBackup(path, current, currentId, now);
    if (const std::error_code ec = hook(ReplaceStep::BackedUp))
        throw failed("Cannot write the backup '" + leftovers.backup + "' of " + label, ec);

    // The last look: the savegame must still be the very file, with the very
    // bytes, that the new content was made from.
    if (const std::error_code ec = hook(ReplaceStep::BeforeCheck))
        throw failed("Cannot save " + label, ec);
    // Whether `at` names the file held, still with the bytes loaded (for a
    // restore, whatever it holds). Errors: that of a look that could not be taken.
    const auto isTheFileHeld = [&](const std::string& at, std::error_code& ec) {
        const platform::FileId onDisk = platform::idOf(at, ec);
        if (ec || onDisk != currentId)
            return false;
        if (!options.expected)
            return true;
        bool same = false;
        ec = holdsExactly(current, options.expected->bytes, same);
        return same;
    };

    std::error_code ec;
    bool placed = false;
    if (exists) {
        // The new file goes in the savegame's place in one step, and the file
        // that was replaced keeps a name of ours: where the file system can
        // exchange two names, the new file's (Linux); else one made for it
        // (Windows' ReplaceFileW). It is looked at there: a save of the game
        // by rename or in place that came before is seen, and put back, whole.
        std::string aside = leftovers.temporary;
        bool swapped = false;
        bool movedAside = false;
        ec = hook(ReplaceStep::Placing);
        if (!ec) {
            ec = platform::exchangeFiles(leftovers.temporary, path);
            swapped = !ec;
        }
        if (ec == std::errc::function_not_supported) {
            aside = temporaryName(path);
            ec = platform::replaceKeepingOld(leftovers.temporary, path, aside);
            movedAside = true;
        }
        if (ec == std::errc::function_not_supported) {
            ec.clear();
        } else if (ec == std::errc::no_such_file_or_directory) {
            throw FileAccessError("Cannot save " + label + ": the file no longer exists" + kNothing);
        } else if (ec) {
            std::error_code lookError;
            if (movedAside)
                (void)platform::idOf(aside, lookError);
            if (movedAside && !lookError) {
                // The savegame was moved aside and could not be put back:
                // nothing of it is removed.
                leftovers.backup.clear();
                throw FileAccessError("Cannot put the new savegame in the place of " + label + ": "
                                      + platform::describe(ec) + ". The savegame as it was is now '" + aside + "'");
            }
            throw failed("Cannot put the new savegame in the place of " + label, ec);
        } else {
            placed = true;
            std::error_code lookError;
            if (!isTheFileHeld(aside, lookError)) {
                // Back by the way it came, or by one rename over the new file,
                // which is this program's own.
                if (const std::error_code back = swapped ? platform::exchangeFiles(aside, path)
                                                         : platform::replaceFile(aside, path)) {
                    // The new savegame stays in place; the file the game left
                    // is kept, never removed as a leftover.
                    if (swapped)
                        leftovers.temporary.clear();
                    leftovers.backup.clear();
                    const std::string kept = keepAsBackup(path, aside, now);
                    throw FileAccessError("Cannot save " + label
                                          + " as it was loaded: it changed on disk meanwhile, and putting that back "
                                            "failed: "
                                          + platform::describe(back) + ". The new savegame is in its place; the one "
                                          + "the game wrote is "
                                          + (kept == aside ? "'" + aside + "'" : "kept as the backup '" + kept + "'"));
                }
                (void)platform::syncFolder(path);
                if (lookError && lookError != std::errc::no_such_file_or_directory)
                    throw failed("Cannot read " + label, lookError);
                throw SaveRefusedError(changedOnDisk(given));
            }
            // The savegame as it was has its backup's name still.
            (void)platform::removeFile(aside);
        }
    }
    if (!placed) {
        // Where the file system can do neither: the look by path, then the rename.
        if (options.expected) {
            std::error_code lookError;
            if (!isTheFileHeld(path, lookError)) {
                if (lookError == std::errc::no_such_file_or_directory)
                    throw FileAccessError("Cannot save " + label + ": the file no longer exists" + kNothing);
                if (lookError)
                    throw failed("Cannot read " + label, lookError);
                throw SaveRefusedError(changedOnDisk(given));
            }
        }
#ifdef _WIN32
        // Windows does not replace a file that is open, even by this process with
        // every sharing; the lock goes a moment before the rename. Another editor
        // that takes it then still finds the file replaced at its own last look.
        current.close();
#endif
        ec = exists ? platform::replaceFile(leftovers.temporary, path) : platform::renameNew(leftovers.temporary, path);
#ifdef _WIN32
        // The read-only attribute was looked at above: a refusal now is another
        // program holding the savegame open.
        if (ec == std::errc::permission_denied)
            ec = platform::FileErrc::inUse;
#endif
    }
    if (ec)
        throw failed("Cannot put the new savegame in the place of " + label, ec);
    leftovers.temporary.clear();
    ReplaceResult result;
    result.backup = std::move(leftovers.backup);
    leftovers.backup.clear();
    // The save stands from here on, and so does its backup: a folder that
    // does not reach the disk is said, not reported as a failed save.
    std::error_code flushed = hook(ReplaceStep::Replaced);
    if (!flushed)
        flushed = platform::syncFolder(path);
    if (flushed)
        result.warning = "Saved " + label + ", but flushing its folder to the disk failed: "
                         + platform::describe(flushed) + "; the save may not survive a power cut";
    if (options.progress != nullptr)
        options.progress->step();
    return result;
}

} // namespace savegame
