#include "savegame/replace.h"

#include "platform/bytebuffer.h"
#include "platform/paths.h"
#include "savegame/backup.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace savegame {
namespace {

using base::FileAccessError;

constexpr const char* kNothing = ". Nothing was written";
// Long enough for another editor to finish a save of a large savegame.
constexpr int kLockWaitMs = 60'000;

// Whether `file` holds exactly `bytes`, read piece by piece so that no third
// copy of a large savegame is held. invalid_argument: it differs.
std::error_code holdsExactly(const platform::File& file, std::span<const std::uint8_t> bytes)
{
    std::error_code ec;
    const std::uint64_t size = file.size(ec);
    if (ec)
        return ec;
    if (size != bytes.size())
        return std::make_error_code(std::errc::invalid_argument);
    constexpr std::size_t kPiece = std::size_t{4} << 20;
    platform::ByteBuffer piece;
    try {
        piece.assignZeroed(std::min(kPiece, std::max<std::size_t>(bytes.size(), 1)));
    } catch (const std::bad_alloc&) {
        return std::make_error_code(std::errc::not_enough_memory);
    }
    for (std::size_t at = 0; at < bytes.size(); at += piece.size()) {
        const std::size_t n = std::min(piece.size(), bytes.size() - at);
        if (const std::error_code rc = file.readAt(at, {piece.data(), n}))
            return rc;
        if (std::memcmp(piece.data(), bytes.data() + at, n) != 0)
            return std::make_error_code(std::errc::invalid_argument);
    }
    return {};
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

} // namespace

std::string changedOnDisk(const std::string& path)
{
    return "'" + path + "' has changed on disk since it was loaded (did the game save over it?). "
           "Nothing was written; load it again";
}

std::string replaceSavegame(const std::string& given, std::span<const std::uint8_t> bytes,
                            const ReplaceOptions& options)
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
        ec = fresh.writeAt(0, bytes);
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
    if (options.expected) {
        std::error_code ec;
        const platform::FileId onDisk = platform::idOf(path, ec);
        if (ec == std::errc::no_such_file_or_directory)
            throw FileAccessError("Cannot save " + label + ": the file no longer exists" + kNothing);
        if (!ec && onDisk != currentId)
            throw SaveRefusedError(changedOnDisk(given));
        if (!ec)
            ec = holdsExactly(current, options.expected->bytes);
        if (ec == std::errc::invalid_argument)
            throw SaveRefusedError(changedOnDisk(given));
        if (ec)
            throw failed("Cannot read " + label, ec);
    }

#ifdef _WIN32
    // Windows does not replace a file that is open, even by this process with
    // every sharing; the lock goes a moment before the rename. Another editor
    // that takes it then still finds the file replaced at its own last look.
    current.close();
#endif
    std::error_code ec = exists ? platform::replaceFile(leftovers.temporary, path)
                                : platform::renameNew(leftovers.temporary, path);
#ifdef _WIN32
    // The read-only attribute was looked at above: a refusal now is another
    // program holding the savegame open.
    if (ec == std::errc::permission_denied)
        ec = platform::FileErrc::inUse;
#endif
    if (ec)
        throw failed("Cannot put the new savegame in the place of " + label, ec);
    leftovers.temporary.clear();
    std::string backup = std::move(leftovers.backup);
    leftovers.backup.clear();
    if (options.progress != nullptr)
        options.progress->step();
    return backup;
}

} // namespace savegame
