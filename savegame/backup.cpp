#include "savegame/backup.h"

#include "platform/errors.h"
#include "platform/mappedfile.h"
#include "platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <regex>
#include <system_error>
#include <tuple>

namespace savegame {
namespace {

std::string timeStamp(std::time_t now)
{
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

struct BackupName {
    std::string stamp;
    int counter;
    std::string path;
};

} // namespace

std::string writeBackup(const std::string& saveFile, std::span<const std::uint8_t> bytes, std::time_t now)
{
    const std::string stem = saveFile + "." + timeStamp(now);
    std::error_code ec;
    for (int n = 1; n < 100; ++n) {
        const std::string path = n == 1 ? stem + ".bak" : stem + "-" + std::to_string(n) + ".bak";
        ec = platform::writeNewFile(path, bytes);
        if (!ec)
            return path;
        if (ec != std::errc::file_exists)
            throw platform::FileAccessError("Cannot write the backup '" + path + "' of '" + saveFile
                                            + "': " + platform::describe(ec) + ". Nothing was written");
    }
    throw platform::FileAccessError("Cannot write a backup of '" + saveFile
                                    + "': too many backups were made this second. Nothing was written");
}

std::vector<std::string> listBackups(const std::string& saveFile)
{
    namespace fs = std::filesystem;
    const fs::path file = platform::toPath(saveFile);
    const std::string base = platform::fromPath(file.filename());
    fs::path dir = file.parent_path();
    if (dir.empty())
        dir = ".";
    static const std::regex pattern(R"(\.(\d{8}-\d{6})(?:-(\d{1,2}))?\.bak)");
    std::vector<BackupName> found;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = platform::fromPath(it->path().filename());
        if (name.size() <= base.size() || name.compare(0, base.size(), base) != 0)
            continue;
        std::smatch m;
        const std::string rest = name.substr(base.size());
        if (!std::regex_match(rest, m, pattern))
            continue;
        // Spelt as writeBackup() spells it: the save file's folder as given,
        // whatever its separators.
        found.push_back({m[1].str(), m[2].matched ? std::stoi(m[2].str()) : 1,
                         saveFile.substr(0, saveFile.size() - base.size()) + name});
    }
    std::sort(found.begin(), found.end(), [](const BackupName& a, const BackupName& b) {
        return std::tie(a.stamp, a.counter) < std::tie(b.stamp, b.counter);
    });
    std::vector<std::string> paths;
    for (auto& b : found)
        paths.push_back(std::move(b.path));
    return paths;
}

void pruneBackups(const std::string& saveFile, std::size_t keep)
{
    const std::vector<std::string> backups = listBackups(saveFile);
    if (backups.size() <= keep)
        return;
    for (std::size_t i = 0; i + keep < backups.size(); ++i) {
        std::error_code ec;
        std::filesystem::remove(platform::toPath(backups[i]), ec);
    }
}

} // namespace savegame
