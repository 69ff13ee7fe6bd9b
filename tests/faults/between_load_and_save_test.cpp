// What happens to the savegame on disk when it is moved, replaced, made
// read-only or written by the game after it was loaded and before it is saved.
// (Deleted, replaced by a folder or by another savegame, and changed or grown
// by the game are in tests/savegame/save_test.cpp.)

#ifndef _WIN32 // forks, mounts and signals: POSIX only

#include "tests/faults/child.h"
#include "tests/fixtures/demo.h"
#include "tests/fixtures/skip.h"
#include "tests/savegame/session.h"

#include "base/errors.h"
#include "savegame/backup.h"

#include <filesystem>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>

using fixtures::Bytes;
using fixtures::SavegameBuilder;
using testing_support::expectedFile;
using fixtures::TestSession;

namespace {

namespace fs = std::filesystem;

class BetweenLoadAndSave : public ::testing::Test {
public:
    void SetUp() override { fixtures::writeFile(path, original); }
    std::size_t at(int slot, int offset) const { return static_cast<std::size_t>(builder.positionOf(slot) + offset); }
    // The file written by a save in which the Monk gained two points of
    // Strength and the Thief's experience became 999.
    Bytes saved() const
    {
        return expectedFile(original, {{at(3, 79), 12}, {at(3, 1091), 36}, {at(2, 71), 0xE7}, {at(2, 72), 0x03}},
                            {{static_cast<std::size_t>(builder.insertionPoint(3)), 54}});
    }

    fixtures::TempDir dir;
    std::string path = dir.file("SAVE4.sav");
    SavegameBuilder builder = fixtures::demoSavegame();
    Bytes original = builder.build();
};

TEST_F(BetweenLoadAndSave, MovedOrRewrittenFiles)
{
    const std::string moved = dir.file("moved.sav");
    struct Case {
        const char* label;
        std::function<void(BetweenLoadAndSave&)> meanwhile;
        bool saves;             // the save goes ahead: the file holds what was loaded
        Bytes (*onDisk)(const BetweenLoadAndSave&, const Bytes& spoilt); // expected afterwards
    };
    const auto same = [](const BetweenLoadAndSave&, const Bytes& spoilt) { return spoilt; };
    const auto grown = [](const BetweenLoadAndSave& t, const Bytes&) { return t.saved(); };
    const Case cases[] = {
        {"renamed", [&](BetweenLoadAndSave& t) { fs::rename(t.path, moved); }, false, same},
        // Not the file that was loaded, although its bytes are the same.
        {"renamed, and a copy of the same bytes put in its place",
         [&](BetweenLoadAndSave& t) {
             fs::rename(t.path, moved);
             fixtures::writeFile(t.path, t.original);
         },
         false, same},
        {"rewritten by the game with the same bytes",
         [](BetweenLoadAndSave& t) { fixtures::writeFile(t.path, t.original); }, true, grown},
        {"the game stored the very Strength the player typed",
         [](BetweenLoadAndSave& t) {
             Bytes b = t.original;
             b[t.at(3, 79)] = 12;
             fixtures::writeFile(t.path, b);
         },
         false, same},
        {"the game changed the last byte",
         [](BetweenLoadAndSave& t) {
             Bytes b = t.original;
             b.back() ^= 0x01;
             fixtures::writeFile(t.path, b);
         },
         false, same},
        {"the game cut the file to nothing before writing it anew",
         [](BetweenLoadAndSave& t) { fixtures::writeFile(t.path, {}); }, false, same},
        {"the game cut the file short",
         [](BetweenLoadAndSave& t) {
             fixtures::writeFile(t.path, Bytes(t.original.begin(), t.original.begin() + 4000));
         },
         false, same},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(dir.path());
        fs::create_directory(dir.path());
        TestSession fresh;
        fixtures::writeFile(path, original);
        fresh.ReadSavegame(path);
        fresh.type("ST3", "12");
        fresh.type("EP2", "999");
        c.meanwhile(*this);
        const Bytes spoilt = fs::exists(path) ? fixtures::readFile(path) : Bytes{};

        bool saved = true;
        try {
            fresh.WriteSavegame();
        } catch (const base::Error& e) {
            saved = false;
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        EXPECT_EQ(saved, c.saves);
        if (fs::exists(path) || c.saves) {
            EXPECT_EQ(fixtures::readFile(path), c.onDisk(*this, spoilt));
        } else {
            EXPECT_FALSE(fs::exists(path)) << "a save must not create the file anew";
        }
        if (fs::exists(moved)) {
            EXPECT_EQ(fixtures::readFile(moved), original) << "the moved savegame was touched";
        }
        const auto backups = savegame::listBackups(path);
        if (c.saves) {
            ASSERT_EQ(backups.size(), 1u);
            EXPECT_EQ(fixtures::readFile(backups.front()), original);
        } else {
            EXPECT_TRUE(backups.empty());
            EXPECT_EQ(fresh.image(), original);
            EXPECT_TRUE(fresh.canSave());
        }
    }
}

// A file or folder the player may not write. Root writes through permissions,
// so as root the save runs as the user nobody in a child process.
TEST_F(BetweenLoadAndSave, ReadOnlyFileOrFolder)
{
    struct Case {
        const char* label;
        const char* chmodTarget; // "file" or "folder"
    };
    for (const Case& c : {Case{"the savegame made read-only", "file"}, Case{"its folder made read-only", "folder"}}) {
        SCOPED_TRACE(c.label);
        fixtures::writeFile(path, original);
        for (const std::string& b : savegame::listBackups(path))
            fs::remove(b);
        if (::geteuid() == 0) {
            // The child gives the files to nobody, who must be able to load them.
            ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        }
        const std::string target = std::string(c.chmodTarget) == "file" ? path : dir.path();
        const faults::ChildResult r = faults::inChild([&](std::string& report) {
            std::string why;
            if (!faults::dropRoot(why)) {
                report = why;
                return faults::kSkipped;
            }
            TestSession child;
            try {
                child.ReadSavegame(path);
            } catch (const base::FileAccessError& e) {
                report = std::string("the unprivileged user cannot reach the temporary folder: ") + e.what();
                return faults::kSkipped;
            }
            child.type("ST3", "12");
            if (::chmod(target.c_str(), std::string(c.chmodTarget) == "file" ? 0444 : 0555) != 0) {
                report = "chmod failed";
                return 1;
            }
            // Someone who may write anyway (a capability, an odd file system) proves nothing here.
            const std::string probe = dir.file("probe");
            const int fd = std::string(c.chmodTarget) == "file" ? ::open(path.c_str(), O_RDWR)
                                                                 : ::open(probe.c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) {
                ::close(fd);
                ::unlink(probe.c_str());
                report = "permissions do not stop this user from writing here";
                return faults::kSkipped;
            }
            faults::ChildChecks check(report);
            if (std::string(c.chmodTarget) == "file") {
                // Loading only reads: a read-only savegame loads as any other.
                try {
                    child.ReadSavegame(path);
                    child.type("ST3", "12");
                } catch (const base::Error& e) {
                    check.expect(false, std::string("a read-only savegame does not load: ") + e.what());
                }
            }
            try {
                child.WriteSavegame();
                check.expect(false, "the save went through");
            } catch (const base::FileAccessError& e) {
                const char* reason = std::string(c.chmodTarget) == "file" ? "read-only" : "ermission denied";
                check.expect(std::string(e.what()).find(reason) != std::string::npos,
                             std::string("message without its reason: ") + e.what());
            }
            check.expect(child.canSave(), "a save that wrote nothing can be repeated");
            return check.exitCode();
        });
        ::chmod(target.c_str(), std::string(c.chmodTarget) == "file" ? 0644 : 0755);
        if (r.exitCode == faults::kSkipped)
            DUSKMOOR_SKIP("cannot drop the right to write here: " + r.report);
        EXPECT_EQ(r.exitCode, 0) << r.report;
        EXPECT_EQ(fixtures::readFile(path), original);
        EXPECT_TRUE(savegame::listBackups(path).empty());
    }
}

// The savegame's folder remounted read-only (a card pulled to write-protect,
// a share gone read-only). Needs a mount namespace; root is no help here.
TEST_F(BetweenLoadAndSave, ReadOnlyFileSystem)
{
    const faults::ChildResult r = faults::inChild([&](std::string& report) {
        std::string why;
        if (!faults::privateMounts(why)) {
            report = why;
            return faults::kSkipped;
        }
        TestSession child;
        child.ReadSavegame(path);
        child.type("ST3", "12");
        if (::mount(dir.path().c_str(), dir.path().c_str(), nullptr, MS_BIND, nullptr) != 0
            || ::mount(nullptr, dir.path().c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            report = std::string("a read-only bind mount: ") + std::strerror(errno);
            return faults::kSkipped;
        }
        faults::ChildChecks check(report);
        try {
            child.WriteSavegame();
            check.expect(false, "the save went through");
        } catch (const base::FileAccessError& e) {
            check.expect(std::string(e.what()).find("ead-only file system") != std::string::npos,
                         std::string("message without its reason: ") + e.what());
        }
        check.expect(fixtures::readFile(path) == original, "the file changed");
        return check.exitCode();
    });
    if (r.exitCode == faults::kSkipped)
        DUSKMOOR_SKIP("no read-only mount here: " + r.report);
    EXPECT_EQ(r.exitCode, 0) << r.report;
    EXPECT_EQ(fixtures::readFile(path), original);
    EXPECT_TRUE(savegame::listBackups(path).empty());
}

} // namespace

#endif // _WIN32
