#pragma once
// Copies of a savegame as it was before a save overwrote it, kept beside it
// as "SAVE3.sav.20261215-032405.bak".

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <vector>

namespace savegame {

constexpr std::size_t kBackupsKept = 10;

// Writes `bytes` to a new backup of `saveFile` named after the time `now`,
// never over an existing file. Returns its path; throws
// platform::FileAccessError when no backup could be written.
std::string writeBackup(const std::string& saveFile, std::span<const std::uint8_t> bytes,
                        std::time_t now = std::time(nullptr));

// The backups of `saveFile`, oldest first.
std::vector<std::string> listBackups(const std::string& saveFile);

// Removes all but the `keep` newest backups of `saveFile`. Best effort: a
// backup that cannot be removed stays.
void pruneBackups(const std::string& saveFile, std::size_t keep = kBackupsKept);

} // namespace savegame
