/*
 * Lists a savegame's backups for display, going to disk for each file's stamp but parsing a header
 * only when that stamp differs from the one remembered for the path. Each call fills a fresh map
 * beside the result and moves it into m_known at the end, which drops entries for files it no
 * longer met.
 */
#include "savegame/backupdescription.h"

#include "base/errors.h"
#include "base/messages.h"
#include "base/text.h"
#include "platform/paths.h"
#include "savegame/format.h"
#include "savegame/header.h"

#include <utility>

namespace savegame {

std::vector<BackupDescription> BackupDescriptions::describe(const std::string& saveFile)
{
    std::vector<BackupDescription> described;
    std::map<std::string, Entry> known;
    for (BackupInfo& backup : backupsNewestFirst(saveFile)) {
        BackupDescription d;
        std::error_code ec;
        const platform::File file = platform::File::openRead(backup.path, ec);
        const platform::FileStamp stamp = ec ? platform::FileStamp{} : file.stamp(ec);
        // Covers a failed open and a failed stat alike. The file is listed with its problem but
        // gets no entry, so the next call tries it afresh.
        if (ec) {
            d.backup = std::move(backup);
            d.problem = base::message(base::Msg::CannotRead, {base::quoted(d.backup.path), platform::describe(ec)});
            described.push_back(std::move(d));
            continue;
        }
        const auto cached = m_known.find(backup.path);
        if (cached != m_known.end() && cached->second.stamp == stamp) {
            d = cached->second.description;
            // Its name is the same, but the editor's mark may have changed.
            d.backup = std::move(backup);
        } else {
            d.backup = std::move(backup);
            d.size = stamp.size;
            ++m_headersRead;
            try {
                SavegameHeader header = readSavegameHeader(file, d.backup.path);
                d.title = std::move(header.title);
                d.playerName = std::move(header.playerName);
            } catch (const base::Error& e) {
                // The problem is cached with the entry, so a broken header is not parsed again
                // while the stamp stays the same.
                d.problem = describeError(e);
            }
        }
        // Stores a copy, so it has to come before d is moved into the result.
        known[d.backup.path] = Entry{stamp, d};
        described.push_back(std::move(d));
    }
    // Files gone are forgotten.
    m_known = std::move(known);
    return described;
}

} // namespace savegame
