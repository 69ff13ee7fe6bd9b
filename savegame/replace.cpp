#include "savegame/replace.h"

// A save, in the order it happens:
//   1. lock        the savegame, locked against other editors, still the file expected
//   2. write       the new content in a new file beside it, flushed to the disk
//   3. keep        the savegame as it is now, as the newest backup
//   4. place       the new file in the savegame's place, and a last look at the
//                  file it replaced: still the one the content was made from?
//   5. put back    if not, the game saved meanwhile: its save goes back in place
//                  and nothing of it is lost
//   6. finish      the folder flushed, old backups pruned
// Each step is a member of Save below, under the same name.

#include "base/messages.h"
#include "base/text.h"
#include "platform/filepieces.h"
#include "platform/paths.h"
#include "platform/place.h"
#include "savegame/backup.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace savegame {
namespace {

using base::FileAccessError;
using base::message;
using base::Msg;

// Long enough for another editor to finish a save of a large savegame.
constexpr int kLockWaitMs = 60'000;
// How often the game's saves are put back in place before the editor gives
// up on a game that keeps saving: each round is a save of the game that
// came within the moment of one rename.
constexpr int kPutBackRounds = 16;

class Save {
public:
    Save(const std::string& given, Pieces content, const ReplaceOptions& options)
        : m_given(given), m_path(platform::linkTarget(given)), m_label(base::quoted(given)), m_content(content),
          m_options(options), m_now(options.now != 0 ? options.now : std::time(nullptr))
    {
    }
    Save(const Save&) = delete;
    Save& operator=(const Save&) = delete;

    ~Save()
    {
        // What a save that did not end made: its new file, while it still has
        // its own name, and its backup.
        // Windows removes no file that is still open.
        m_fresh.close();
        if (!m_temporary.empty())
            (void)platform::removeFile(m_temporary);
        if (!m_backup.empty() && !m_backupReused) {
            // A backup that is a second name of the savegame stays listed on
            // Windows, once removed, until the last program that holds the
            // savegame (the game) lets go of it. Under a temporary name it is
            // out of sight at once; a later save removes what is left.
            const std::string aside = temporaryName(m_path);
            (void)platform::removeFile(platform::renameNew(m_backup, aside) ? m_backup : aside);
        }
    }

    ReplaceResult run()
    {
        lock();
        if (m_options.expected && holdsExpected(m_content)) {
            // One rule for every caller: bytes that would be what the
            // savegame holds change nothing, so nothing is written and no
            // backup spent on them.
            ReplaceResult result;
            result.unchanged = true;
            // The bar takes the steps a save takes.
            if (m_options.progress != nullptr)
                m_options.progress->step();
            return result;
        }
        write();
        keep();
        place();
        return finish();
    }

private:
    // The text of message `saving` as this replace says it: a save's or a restore's.
    std::string say(Msg saving, std::initializer_list<std::string_view> args = {}) const
    {
        return message(worded(m_options.purpose, saving), args);
    }

    FileAccessError failed(const std::string& what, const std::error_code& ec) const
    {
        if (ec == platform::FileErrc::inUse)
            return FileAccessError(say(Msg::SaveInUse, {m_label}));
        if (m_options.purpose == ReplacePurpose::Restore)
            return FileAccessError(message(Msg::RestoreReasonNothingRestored, {what + ": " + platform::describe(ec)}));
        return FileAccessError(message(Msg::SaveReasonNothingWritten, {what, platform::describe(ec)}));
    }

    // Whether `content` is byte for byte the savegame expected.
    bool holdsExpected(Pieces content) const
    {
        std::span<const std::uint8_t> rest = m_options.expected->bytes;
        for (const std::span<const std::uint8_t>& piece : content) {
            if (piece.size() > rest.size() || !std::equal(piece.begin(), piece.end(), rest.begin()))
                return false;
            rest = rest.subspan(piece.size());
        }
        return rest.empty();
    }

    std::error_code hook(ReplaceStep step) const
    {
        return m_options.hook != nullptr && *m_options.hook ? (*m_options.hook)(step) : std::error_code{};
    }

    // 1. The savegame, locked against other editors, and still the file that
    // the path names once the lock is held.
    void lock()
    {
        for (int attempt = 0;; ++attempt) {
            std::error_code ec;
            m_current = platform::File::openRead(m_path, ec);
            if (ec == std::errc::no_such_file_or_directory) {
                if (m_options.expected)
                    throw FileAccessError(say(Msg::SaveFileGone, {m_label}));
                m_exists = false;
                break;
            }
            if (ec)
                throw failed(say(Msg::SaveCannotOpenLead, {m_label}), ec);
            if (const std::error_code rc = m_current.lockExclusive(kLockWaitMs))
                throw failed(say(Msg::SaveCannotSaveLead, {m_label}), rc);
            m_currentId = m_current.id(ec);
            if (ec)
                throw failed(say(Msg::SaveCannotSaveLead, {m_label}), ec);
            std::error_code idError;
            if (platform::idOf(m_path, idError) == m_currentId && !idError)
                break;
            // Another program put a new file in its place meanwhile.
            if (m_options.expected)
                throw SaveRefusedError(changedOnDisk(m_given, m_options.purpose));
            if (attempt == 10)
                throw FileAccessError(say(Msg::SaveKeepsReplacing, {m_label}));
        }
        if (m_exists) {
            if (const std::error_code ec = platform::checkWritable(m_path))
                throw failed(say(Msg::SaveCannotSaveLead, {m_label}), ec);
        }
        if (m_options.expected) {
            std::error_code ec;
            const std::uint64_t size = m_current.size(ec);
            if (ec)
                throw failed(say(Msg::SaveCannotSaveLead, {m_label}), ec);
            if (m_currentId != m_options.expected->id || size != m_options.expected->bytes.size())
                throw SaveRefusedError(changedOnDisk(m_given, m_options.purpose));
        }
        if (const std::error_code ec = hook(ReplaceStep::Locked))
            throw failed(say(Msg::SaveCannotSaveLead, {m_label}), ec);
        // What earlier saves that were stopped left beside it; none can be
        // running while the lock is held.
        removeUnfinishedSaves(m_path);
        if (m_options.progress != nullptr)
            m_options.progress->step();
    }

    // 2. The new content in a new file beside the savegame, on the disk
    // before anything else changes.
    void write()
    {
        std::error_code ec;
        platform::File& fresh = m_fresh;
        for (int attempt = 0; attempt < 10; ++attempt) {
            m_temporary = temporaryName(m_path);
            fresh = platform::File::createNew(m_temporary, m_exists ? &m_current : m_options.modeOf, ec);
            if (ec != std::errc::file_exists)
                break;
        }
        if (ec) {
            m_temporary.clear();
            throw failed(say(Msg::SaveCannotCreate, {m_label}), ec);
        }
        m_freshId = fresh.id(ec);
        if (!ec)
            ec = fresh.writePiecesAt(0, m_content);
        if (!ec)
            ec = hook(ReplaceStep::Written);
        if (ec)
            throw failed(say(Msg::SaveWritingFailed, {m_label}), ec);
        ec = fresh.sync();
        if (!ec)
            ec = hook(ReplaceStep::Flushed);
        if (ec)
            throw failed(say(Msg::SaveFlushingFailed, {m_label}), ec);
#ifdef _WIN32
        // Windows renames no file that is open without delete sharing; its
        // file numbers are not handed on at once as inode numbers are.
        fresh.close();
#endif
        // Elsewhere the new file stays open until the save has decided: while
        // it is open no other file can get its identity, so a put-back that
        // meets that identity meets this save's own file and nothing else.
    }

    // 3. The savegame as it is now, kept as the newest backup.
    void keep()
    {
        if (m_exists) {
            MadeBackup made = makeBackup(m_path, m_current, m_currentId, m_now, m_options.purpose);
            m_backup = std::move(made.path);
            m_backupReused = made.reused;
        }
        if (const std::error_code ec = hook(ReplaceStep::BackedUp))
            throw failed(say(Msg::SaveBackupLead, {m_backup, m_label}), ec);
    }

    // Whether `at` names the file held, with the bytes loaded (for a
    // restore of a savegame that was not read, whatever it holds). Errors:
    // that of a look that could not be taken.
    bool isTheFileHeld(const std::string& at, std::error_code& ec) const
    {
        const platform::FileId onDisk = platform::idOf(at, ec);
        if (ec || onDisk != m_currentId)
            return false;
        if (!m_options.expected)
            return true;
        bool same = false;
        ec = platform::holdsExactly(m_current, m_options.expected->bytes, same);
        return same;
    }

    // Whether `at` names the new file this save wrote, still with its bytes.
    bool isOurNewFile(const std::string& at) const
    {
        std::error_code ec;
        if (platform::idOf(at, ec) != m_freshId || ec)
            return false;
        const platform::File file = platform::File::openRead(at, ec);
        bool same = false;
        return !ec && !platform::holdsExactly(file, m_content, same) && same;
    }

    // 4. The new file in the savegame's place in one step, and the file that
    // was replaced under a name of ours where the system keeps it (an
    // exchange of the two names, Windows' replace). It is looked at there: a
    // save of the game by rename or in place that came before is seen, and
    // put back, whole. Where the system keeps nothing, the look comes first.
    void place()
    {
        if (const std::error_code ec = hook(ReplaceStep::BeforeCheck))
            throw failed(say(Msg::SaveCannotSaveLead, {m_label}), ec);
        if (!m_exists) {
            // A restore of a savegame that is gone: nothing to look at.
            if (const std::error_code ec = platform::renameNew(m_temporary, m_path))
                throw failed(say(Msg::SaveCannotPlaceLead, {m_label}), ec);
            m_temporary.clear();
            return;
        }
        std::error_code ec = hook(ReplaceStep::Placing);
        platform::Placement placed;
        if (!ec) {
            ec = platform::placeFile(m_temporary, m_path, temporaryName(m_path), [this] { return lookByPath(); },
                                     placed);
        }
#ifdef _WIN32
        // The read-only attribute was looked at above: a plain rename refused
        // now is another program holding the savegame open.
        if (placed.way == platform::PlacedBy::rename && ec == std::errc::permission_denied)
            ec = platform::FileErrc::inUse;
#endif
        if (ec == std::errc::no_such_file_or_directory)
            throw FileAccessError(say(Msg::SaveFileGone, {m_label}));
        if (ec && !placed.aside.empty()) {
            // Windows' replace moved the savegame aside and could not put it
            // back: nothing of it is removed.
            m_backup.clear();
            throw FileAccessError(say(Msg::SaveMovedAside, {m_label, platform::describe(ec), placed.aside}));
        }
        if (ec) {
            if (const auto* refused = std::get_if<SaveRefusedError>(&m_refusal))
                throw *refused;
            if (const auto* unread = std::get_if<FileAccessError>(&m_refusal))
                throw *unread;
            throw failed(say(Msg::SaveCannotPlaceLead, {m_label}), ec);
        }
        // From here on the new file is in place, and its own name is gone.
        m_temporary.clear();
        if (placed.way == platform::PlacedBy::rename)
            return;
        std::error_code lookError;
        if (isTheFileHeld(placed.aside, lookError)) {
            // The savegame as it was: its backup holds it.
            (void)platform::removeFile(placed.aside);
            return;
        }
        putBack(placed.aside, lookError);
    }

    // The look where the system keeps no old file: by path, just before the
    // plain rename.
    std::error_code lookByPath()
    {
        if (m_options.expected) {
            std::error_code lookError;
            if (!isTheFileHeld(m_path, lookError)) {
                if (lookError == std::errc::no_such_file_or_directory)
                    return lookError;
                if (lookError) {
                    m_refusal = failed(say(Msg::SaveCannotReadLead, {m_label}), lookError);
                    return lookError;
                }
                m_refusal = SaveRefusedError(changedOnDisk(m_given, m_options.purpose));
                return std::make_error_code(std::errc::operation_canceled);
            }
        }
#ifdef _WIN32
        // Windows does not replace a file that is open, even by this process with
        // every sharing; the lock goes a moment before the rename. Another editor
        // that takes it then still finds the file replaced at its own last look.
        m_current.close();
#endif
        return {};
    }

    // 5. The file at `gameSave` is not the one the content was made from:
    // the game saved in the moment before the new file took its place. The
    // game's save goes back in place, by the same kind of step that took it
    // out, and again as long as the game saves anew within that step; the
    // new file is removed only once it is proven to be this save's own, and
    // every other file is kept. Says what is at the path at the end.
    [[noreturn]] void putBack(std::string gameSave, const std::error_code& lookError)
    {
#ifdef _WIN32
        // Windows' replace does not move a file this process holds open, as
        // the savegame that was loaded may be the game's save now.
        m_current.close();
#endif
        std::vector<std::string> kept;
        // What was put at the path by the last step, as far as this save knows.
        platform::FileId atPath = m_freshId;
        std::string problem;
        for (int round = 0;; ++round) {
            if (round == kPutBackRounds) {
                problem = message(Msg::SaveGameKeepsSaving);
                kept.push_back(keepAsBackup(m_path, gameSave, m_now));
                break;
            }
            if (const std::error_code ec = hook(ReplaceStep::PuttingBack)) {
                problem = platform::describe(ec);
                kept.push_back(keepAsBackup(m_path, gameSave, m_now));
                break;
            }
            std::error_code idError;
            const platform::FileId gameSaveId = platform::idOf(gameSave, idError);
            platform::Placement placed;
            std::error_code ec = platform::placeFile(gameSave, m_path, temporaryName(m_path), {}, placed);
            if (ec == std::errc::no_such_file_or_directory) {
                // The savegame was removed meanwhile: the place is empty, and
                // the game's save takes it.
                ec = platform::renameNew(gameSave, m_path);
                if (ec == std::errc::file_exists)
                    continue;
                if (ec) {
                    problem = platform::describe(ec);
                    kept.push_back(keepAsBackup(m_path, gameSave, m_now));
                }
                break;
            }
            if (ec) {
                problem = platform::describe(ec);
                if (!placed.aside.empty())
                    kept.push_back(keepAsBackup(m_path, placed.aside, m_now));
                else
                    kept.push_back(keepAsBackup(m_path, gameSave, m_now));
                break;
            }
            // `placed.aside` holds what was at the path a moment ago.
            std::error_code asideError;
            const platform::FileId before = platform::idOf(placed.aside, asideError);
            if (asideError) {
                // A name of ours that is gone: there is nothing to keep.
                break;
            }
            if (before == m_freshId && isOurNewFile(placed.aside)) {
                (void)platform::removeFile(placed.aside);
                break;
            }
            if (before == atPath) {
                // A save of the game older than the one in place now (or this
                // save's new file, changed by another program): kept.
                kept.push_back(keepAsBackup(m_path, placed.aside, m_now));
                break;
            }
            // The game saved again after the last step: that save is the
            // newest, and goes in place next.
            atPath = gameSaveId;
            gameSave = placed.aside;
        }
        (void)hook(ReplaceStep::PutBack);
        (void)platform::syncFolder(m_path);
        // What is at the path now tells what the player is told. The new
        // file is still held open, so its identity is nobody else's.
        std::error_code endError;
        const platform::FileId atEnd = platform::idOf(m_path, endError);
        std::string keptText;
        for (const std::string& k : kept)
            keptText += (keptText.empty() ? "" : ", ") + base::quoted(k);
        const std::string keptNote = kept.empty() ? "" : message(Msg::SaveEarlierKept, {keptText});
        if (endError == std::errc::no_such_file_or_directory)
            throw FileAccessError(say(Msg::SaveGameRemovedIt, {m_label}) + keptNote);
        if (!endError && atEnd == m_freshId) {
            // The save stands after all, and so does its backup.
            m_backup.clear();
            throw FileAccessError(say(Msg::SavePutBackFailed, {m_label, problem}) + keptNote);
        }
        if (!problem.empty())
            throw FileAccessError(say(Msg::SaveChangedMeanwhile, {m_label, problem}) + keptNote);
        if (lookError && lookError != std::errc::no_such_file_or_directory && kept.empty())
            throw failed(say(Msg::SaveCannotReadLead, {m_label}), lookError);
        throw SaveRefusedError(changedOnDisk(m_given, m_options.purpose) + (kept.empty() ? "" : "." + keptNote));
    }

    // 6. The save stands from here on, and so does its backup: a folder
    // that does not reach the disk is said, not reported as a failed save.
    ReplaceResult finish()
    {
        ReplaceResult result;
        result.backup = std::exchange(m_backup, {});
        std::error_code flushed = hook(ReplaceStep::Replaced);
        if (!flushed)
            flushed = platform::syncFolder(m_path);
        if (flushed)
            result.warning = say(Msg::SaveFolderNotFlushed, {m_label, platform::describe(flushed)});
        pruneBackups(m_path, result.backup);
        if (m_options.progress != nullptr)
            m_options.progress->step();
        return result;
    }

    const std::string m_given;
    const std::string m_path;
    const std::string m_label;
    const Pieces m_content;
    const ReplaceOptions& m_options;
    const std::time_t m_now;

    platform::File m_current;
    platform::FileId m_currentId;
    bool m_exists = true;
    std::string m_temporary;      // the new file's own name, while it has it
    platform::FileId m_freshId;
    platform::File m_fresh;       // the new file, held open until the save has decided
    std::string m_backup;         // this save's backup, removed unless the save stands
    bool m_backupReused = false;  // ... unless it was there before
    // Why the look before a plain rename stopped it.
    std::variant<std::monostate, SaveRefusedError, FileAccessError> m_refusal;
};

} // namespace

ReplaceResult replaceSavegame(const std::string& given, Pieces content, const ReplaceOptions& options)
{
    // A savegame reached through a link is replaced where it is, and the
    // link stays.
    Save save(given, content, options);
    return save.run();
}

} // namespace savegame
