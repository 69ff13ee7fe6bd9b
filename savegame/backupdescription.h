#pragma once
// What a player is shown of each backup of a savegame, built from the file's
// header and a stat alone: the list and the Backups page read no backup
// whole. A file whose identity is what it was at the last look is not read
// again.

#include "platform/files.h"
#include "savegame/backup.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace savegame {

struct BackupDescription {
    BackupInfo backup;
    std::uint64_t size = 0;
    std::string title;      // Windows-1252, as the file holds it
    std::string playerName; // Windows-1252
    std::string problem;    // why its header cannot be read; then the texts are empty
};

class BackupDescriptions {
public:
    // Every file under a backup's name for `saveFile`, in the order of
    // backupsNewestFirst. A file with the device, number, size and times
    // it had when it was last described is not opened past its stat.
    std::vector<BackupDescription> describe(const std::string& saveFile);

    // How many headers were read: what the cache spared shows here.
    std::size_t headersRead() const { return m_headersRead; }

private:
    struct Entry {
        platform::FileStamp stamp;
        BackupDescription description;
    };
    std::map<std::string, Entry> m_known;
    std::size_t m_headersRead = 0;
};

} // namespace savegame
