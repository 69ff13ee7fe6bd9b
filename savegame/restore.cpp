#include "savegame/restore.h"

#include "base/messages.h"
#include "platform/bytebuffer.h"
#include "platform/filepieces.h"
#include "platform/paths.h"
#include "savegame/backup.h"
#include "savegame/format.h"
#include "savegame/session.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

namespace savegame {
namespace {

using base::FileAccessError;

// A failure with what it means for the restore.
std::string nothingRestored(const std::string& failure)
{
    return base::message(base::Msg::RestoreReasonNothingRestored, {failure});
}

// A backup loaded, and proven to be whole: the file did not change while it
// was read (the same file, length and times before and after, and a second
// read through the same handle that gives the same bytes). The newest
// backup is the old savegame's own file, which a game that kept it open can
// still be writing.
void loadWhole(const std::string& path, MemorySession<>& session, const RestoreOptions& options)
{
    std::error_code ec;
    const platform::File file = platform::File::openRead(path, ec);
    if (ec == std::errc::no_such_file_or_directory)
        throw FileAccessError(base::message(base::Msg::RestoreFromNoSuchFile, {path}));
    if (ec)
        throw FileAccessError(base::message(base::Msg::RestoreFrom, {path, platform::describe(ec)}));
    const platform::FileStamp before = file.stamp(ec);
    if (ec)
        throw FileAccessError(base::message(base::Msg::RestoreFrom, {path, platform::describe(ec)}));
    session.ReadSavegame(path);
    if (options.afterRead)
        options.afterRead(path);
    const platform::FileStamp after = file.stamp(ec);
    bool same = false;
    if (!ec)
        ec = platform::holdsExactly(file, session.globals().FileImage.bytes(), same);
    if (ec)
        throw FileAccessError(base::message(base::Msg::CannotRead, {"'" + path + "'", platform::describe(ec)}));
    if (!same || before != after || session.loadedId() != before.id)
        throw SaveRefusedError(base::message(base::Msg::RestoreBeingWritten, {path}));
}

// The savegame as it is now, read whole through one handle, or nothing where
// there is no file: what the restore replaces, and only while it is still so.
struct CurrentFile {
    platform::FileId id;
    platform::ByteBuffer bytes;
};

std::optional<CurrentFile> readCurrent(const std::string& saveFile)
{
    std::error_code ec;
    const platform::File file = platform::File::openRead(saveFile, ec);
    if (ec == std::errc::no_such_file_or_directory)
        return std::nullopt;
    const auto cannot = [&](const std::error_code& e) {
        return FileAccessError(
            nothingRestored(base::message(base::Msg::RestoreCannot, {saveFile, platform::describe(e)})));
    };
    if (ec)
        throw cannot(ec);
    CurrentFile current;
    current.id = file.id(ec);
    const std::uint64_t size = ec ? 0 : file.size(ec);
    if (ec)
        throw cannot(ec);
    try {
        current.bytes.assignZeroed(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        throw base::Error(nothingRestored(base::message(base::Msg::RestoreNoMemory, {saveFile})));
    }
    if (const std::error_code rc = file.readAt(0, current.bytes.bytes()))
        throw cannot(rc);
    return current;
}

} // namespace

RestoreResult restoreBackup(const std::string& saveFile, const std::string& backup, const RestoreOptions& options)
{
    const std::optional<CurrentFile> current = readCurrent(saveFile);
    const auto sameAsNow = [&](const MemorySession<>& s) {
        return current && std::ranges::equal(s.globals().FileImage.bytes(), current->bytes.bytes());
    };

    RestoreResult result;
    auto loaded = std::make_unique<MemorySession<>>();
    if (!backup.empty()) {
        // Only a savegame that loads is put back.
        try {
            loadWhole(backup, *loaded, options);
        } catch (const SaveRefusedError&) {
            throw;
        } catch (const FileAccessError& e) {
            throw FileAccessError(nothingRestored(e.what()));
        } catch (const base::Error& e) {
            throw base::Error(nothingRestored(describeError(e)));
        }
        result.restoredFrom = backup;
    } else {
        // The newest of the savegame's own backups that loads and is not
        // what the savegame holds now.
        const std::vector<BackupInfo> own = restorableByDefault(saveFile);
        if (own.empty())
            throw FileAccessError(nothingRestored(
                base::message(base::Msg::RestoreCannot, {saveFile, base::message(base::Msg::RestoreNoBackups)})));
        std::string newestProblem;
        for (const BackupInfo& b : own) {
            auto candidate = std::make_unique<MemorySession<>>();
            try {
                loadWhole(b.path, *candidate, options);
            } catch (const SaveRefusedError&) {
                throw;
            } catch (const base::Error& e) {
                if (newestProblem.empty())
                    newestProblem = describeError(e);
                continue;
            }
            if (sameAsNow(*candidate)) {
                result.skipped.push_back(b.path);
                continue;
            }
            loaded = std::move(candidate);
            result.restoredFrom = b.path;
            break;
        }
        if (result.restoredFrom.empty()) {
            if (!newestProblem.empty())
                throw FileAccessError(nothingRestored(base::message(
                    base::Msg::RestoreCannot, {saveFile, base::message(base::Msg::RestoreNoneLoads, {newestProblem})})));
            throw FileAccessError(nothingRestored(
                base::message(base::Msg::RestoreCannot, {saveFile, base::message(base::Msg::RestoreAllSame)})));
        }
    }

    std::error_code ec;
    // A savegame that is gone comes back with its backup's mode.
    const platform::File model = platform::File::openRead(result.restoredFrom, ec);
    ReplaceOptions replace;
    replace.purpose = ReplacePurpose::Restore;
    replace.modeOf = ec ? nullptr : &model;
    replace.hook = options.hook;
    replace.now = options.now;
    if (current)
        replace.expected = ExpectedFile{current->id, current->bytes.bytes()};
    ReplaceResult replaced = replaceSavegame(saveFile, loaded->globals().FileImage.bytes(), replace);
    result.unchanged = replaced.unchanged;
    result.keptAs = std::move(replaced.backup);
    result.warning = std::move(replaced.warning);
    result.size = loaded->globals().FileImage.size();
    result.title = std::string(loaded->data().title());
    return result;
}

} // namespace savegame
