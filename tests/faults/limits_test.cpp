// A file size limit or a full file system reached while the new savegame is
// written: either the save is whole, or the savegame is byte for byte as it
// was and nothing is left beside it. The limits are set in a child process.

#ifndef _WIN32 // forks, mounts and signals: POSIX only

#include "tests/faults/child.h"
#include "tests/fixtures/demo.h"
#include "tests/fixtures/skip.h"
#include "tests/savegame/session.h"

#include "base/errors.h"
#include "savegame/backup.h"

#include <filesystem>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

using fixtures::Bytes;
using fixtures::SavegameBuilder;
using testing_support::expectedFile;
using fixtures::TestSession;

namespace {

namespace fs = std::filesystem;

enum class Ends { Saved, NoRoom };

const char* name(Ends e)
{
    return e == Ends::Saved ? "saved" : "no room for the new savegame";
}

// Loads `path`, raises the Monk's Strength by `points`, saves, and checks in
// the child what a save that ends as `want` leaves on disk.
int saveAndCheck(const std::string& path, const SavegameBuilder& b, int points, Ends want, std::string& report)
{
    const Bytes original = b.build();
    TestSession s;
    s.ReadSavegame(path);
    s.type("ST3", std::to_string(b.strengthOf(3) + points).c_str());
    faults::ChildChecks check(report);
    Ends got = Ends::Saved;
    try {
        s.WriteSavegame();
    } catch (const base::FileAccessError& e) {
        const std::string what = e.what();
        got = Ends::NoRoom;
        check.expect(what.find(path) != std::string::npos, "the message names no file: " + what);
        check.expect(what.find("Nothing was written") != std::string::npos, "the message hides the outcome: " + what);
    }
    check.expect(got == want, std::string("ended as '") + name(got) + "', expected '" + name(want) + "'");
    const auto monk = static_cast<std::size_t>(b.positionOf(3));
    const Bytes grown = expectedFile(original, {{monk + 79, static_cast<std::uint8_t>(b.strengthOf(3) + points)},
                                                {monk + 1091, static_cast<std::uint8_t>(3 * (b.strengthOf(3) + points))}},
                                     {{static_cast<std::size_t>(b.insertionPoint(3)), static_cast<std::size_t>(27 * points)}});
    check.expect(fixtures::readFile(path) == (got == Ends::Saved ? grown : original), "the savegame on disk is wrong");
    const auto backups = savegame::listBackups(path);
    if (got == Ends::NoRoom) {
        check.expect(backups.empty(), "a failed save left a backup behind");
        const auto entries = std::distance(fs::directory_iterator(fs::path(path).parent_path()), {});
        check.expect(entries == 1, "a failed save left a file behind");
    } else {
        check.expect(backups.size() == 1 && fixtures::readFile(backups.front()) == original,
                     "the backup is not the whole old savegame");
    }
    check.expect(s.canSave() == (got != Ends::Saved), "whether the save can be repeated");
    return check.exitCode();
}

TEST(Limits, FileSizeLimit)
{
    const SavegameBuilder b = fixtures::demoSavegame();
    const auto size = static_cast<rlim_t>(b.build().size());
    const rlim_t grown = size + 27 * 2;
    struct Case {
        const char* label;
        rlim_t limit;
        Ends ends;
    };
    const Case cases[] = {
        {"below the savegame's size", size - 1, Ends::NoRoom},
        {"exactly the savegame's size", size, Ends::NoRoom},
        {"one byte short of the grown size", grown - 1, Ends::NoRoom},
        {"exactly the grown size", grown, Ends::Saved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fixtures::TempDir dir;
        const std::string path = dir.file("SAVE5.sav");
        b.write(path);
        const faults::ChildResult r = faults::inChild([&](std::string& report) {
            const rlimit limit{c.limit, c.limit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                report = "setrlimit failed";
                return 1;
            }
            return saveAndCheck(path, b, 2, c.ends, report);
        });
        EXPECT_EQ(r.signal, 0) << "the child was killed by signal " << r.signal;
        EXPECT_EQ(r.exitCode, 0) << r.report;
    }
}

// A small memory file system (tmpfs) in a mount namespace of the child's own.
// Its size counts pages; the savegame is sized so that the two points of
// Strength need one page more than the file holds. The backup is a second
// name of the old file and takes no room; the new file needs all of its own.
TEST(Limits, FullFileSystem)
{
    const auto page = static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE));
    constexpr std::int64_t kPages = 11;
    const SavegameBuilder b = fixtures::demoSavegame().size(kPages * page - 10);
    struct Case {
        const char* label;
        std::int64_t freePages; // after the savegame is written
        Ends ends;
    };
    const Case cases[] = {
        {"room for less than the savegame", kPages - 1, Ends::NoRoom},
        {"room for the savegame, not for its growth", kPages, Ends::NoRoom},
        {"room for the grown savegame", kPages + 1, Ends::Saved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fixtures::TempDir dir;
        const std::string mountPoint = dir.file("small");
        fs::create_directory(mountPoint);
        const faults::ChildResult r = faults::inChild([&](std::string& report) {
            std::string why;
            if (!faults::privateMounts(why)) {
                report = why;
                return faults::kSkipped;
            }
            const std::string options = "size=" + std::to_string((kPages + c.freePages) * page);
            if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0) {
                report = std::string("mounting a tmpfs: ") + std::strerror(errno);
                return faults::kSkipped;
            }
            const std::string path = mountPoint + "/SAVE6.sav";
            b.write(path);
            struct statvfs st{};
            if (::statvfs(mountPoint.c_str(), &st) != 0
                || static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize) != c.freePages * page) {
                report = "the tmpfs does not have the room planned (" + std::to_string(st.f_bavail) + " blocks free)";
                return 1;
            }
            return saveAndCheck(path, b, 2, c.ends, report);
        });
        if (r.exitCode == faults::kSkipped)
            DUSKMOOR_SKIP("no small file system can be mounted here: " + r.report);
        EXPECT_EQ(r.signal, 0) << "the child was killed by signal " << r.signal;
        EXPECT_EQ(r.exitCode, 0) << r.report;
    }
}

} // namespace

#endif // _WIN32
