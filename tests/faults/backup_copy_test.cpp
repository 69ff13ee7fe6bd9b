// Where the file system makes no hard link, the backup is a copy that is
// complete before it bears a backup's name. Linux refuses a user a hard link
// to a file the user may not write (protected_hardlinks), which stands in for
// such a file system: as root the test makes the savegame root's and makes
// the backup as the user nobody.

#ifndef _WIN32 // users and permissions: POSIX only

#include "tests/faults/child.h"
#include "tests/fixtures/demo.h"
#include "tests/fixtures/skip.h"

#include "platform/files.h"
#include "savegame/backup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using fixtures::Bytes;

namespace {

namespace fs = std::filesystem;

TEST(BackupCopy, WhereNoLinkCanBeMadeTheCopyIsWholeAndKeepsTheMode)
{
    if (::geteuid() != 0)
        DUSKMOOR_SKIP("needs root to hand the savegame to another user");
    std::ifstream protectedLinks("/proc/sys/fs/protected_hardlinks");
    int value = 0;
    if (!(protectedLinks >> value) || value != 1)
        DUSKMOOR_SKIP("hard links are not protected here");
    fixtures::TempDir dir;
    const std::string path = dir.file("SAVE1.sav");
    const Bytes original = fixtures::demoSavegame().tail(5 * 1024 * 1024).build();
    fixtures::writeFile(path, original);
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0); // others may read, not write
    ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);

    const faults::ChildResult r = faults::inChild([&](std::string& report) {
        std::string why;
        if (!faults::dropRoot(why)) {
            report = why;
            return faults::kSkipped;
        }
        if (::link(path.c_str(), (path + ".probe").c_str()) == 0) {
            report = "this user may link the file after all";
            return faults::kSkipped;
        }
        faults::ChildChecks check(report);
        std::error_code ec;
        const platform::File current = platform::File::openRead(path, ec);
        check.expect(!ec, "cannot read the savegame: " + ec.message());
        const std::string backup = savegame::makeBackup(path, current, current.id(ec), 1800000000).path;
        check.expect(fixtures::readFile(backup) == original, "the copy is not the savegame");
        struct stat st{};
        check.expect(::stat(backup.c_str(), &st) == 0 && (st.st_mode & 07777) == 0604, "the copy lost the mode");
        check.expect(savegame::listBackups(path) == std::vector<std::string>{backup}, "the backups listed");
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
            ++entries;
        check.expect(entries == 2, "a temporary file was left beside the copy");
        return check.exitCode();
    });
    if (r.exitCode == faults::kSkipped)
        DUSKMOOR_SKIP(r.report);
    EXPECT_EQ(r.exitCode, 0) << r.report;
}

} // namespace

#endif // _WIN32
