// A Wine prefix as discovery reads it: Windows paths resolved as Win32 does,
// within the prefix's drives; system.reg read a stretch at a time, whatever
// its lines; the answer kept by the file's size and time.

#ifndef _WIN32

#include "discovery/installations.h"
#include "discovery/wineprefix.h"
#include "platform/paths.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/skip.h"
#include "tests/fixtures/wineprefix.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string joined(const discovery::WindowsPath& p)
{
    std::string out(1, p.drive);
    out += ":";
    for (const std::string& name : p.names)
        out += "/" + name;
    return out;
}

void write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

const std::string kHead = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n";

using fixtures::gameKey32;

// A prefix with drives C: and D:, the folders that the cases name, and
// `registry` as its system.reg, as it stands.
void makePrefix(const fs::path& prefix, const std::string& registry)
{
    fixtures::WinePrefix wine(prefix);
    wine.drive('d');
    for (const char* folder : {"drive_c/Games/Duskmoor/SAVE", "drive_c/SAVE", "drive_c/x/SAVE", "drive_d/Duskmoor/SAVE"})
        wine.folder(folder);
    write(prefix / "system.reg", registry);
}

struct Found {
    std::optional<std::string> saveFolder; // below the prefix, when found
    std::string looked;                    // every place looked at and what came of it
};

Found discover(const fs::path& home, const std::string& cacheFile = "")
{
    discovery::DiscoveryOptions options;
    options.home = platform::fromPath(home);
    options.currentPrefix = platform::fromPath(home / "pfx");
    options.cacheFile = cacheFile;
    const discovery::Discovery d = discovery::discoverInstallations(options);
    Found found;
    for (const discovery::PlaceLooked& p : d.looked)
        found.looked += p.place + ": " + p.outcome + "\n";
    if (!d.installations.empty()) {
        const std::string prefix = platform::fromPath(fs::canonical(home / "pfx"));
        const std::string& folder = d.installations.front().saveFolder;
        found.saveFolder = folder.starts_with(prefix) ? folder.substr(prefix.size() + 1) : "outside: " + folder;
    }
    return found;
}

} // namespace

TEST(WindowsPaths, ResolvedAsWin32Does)
{
    struct Case {
        const char* path;
        const char* resolved; // drive:/names, or null for none
        const char* why;
    };
    const Case cases[] = {
        {"C:\\Games\\Duskmoor", "c:/Games/Duskmoor", nullptr},
        {"d:/Games/Duskmoor/", "d:/Games/Duskmoor", nullptr},
        {"C:\\Games/Duskmoor\\\\SAVE", "c:/Games/Duskmoor/SAVE", nullptr},
        {"C:\\..\\..\\..\\..\\tmp\\x", "c:/tmp/x", nullptr},
        {"C:\\..\\..\\Games\\Duskmoor", "c:/Games/Duskmoor", nullptr},
        {"C:\\Games\\.\\Old\\..\\Duskmoor", "c:/Games/Duskmoor", nullptr},
        {"C:\\Games.\\Duskmoor. . \\SAVE..", "c:/Games/Duskmoor/SAVE", nullptr},
        {"C:\\Games\\...\\x", "c:/Games/x", nullptr},
        {"\\\\?\\C:\\Games\\Duskmoor", "c:/Games/Duskmoor", nullptr},
        {"\\??\\D:\\Duskmoor", "d:/Duskmoor", nullptr},
        {"\\Games\\Duskmoor", "c:/Games/Duskmoor", nullptr},
        {"Games\\Duskmoor", "c:/Games/Duskmoor", nullptr},
        {"C:Games", "c:/Games", nullptr},
        {"", "c:", nullptr},
        {"C:\\D\xC3\xBCster", "c:/D\xC3\xBCster", nullptr},
        {"\\\\server\\share\\Duskmoor", nullptr, "a network path"},
        {"//server/share", nullptr, "a network path"},
        {"\\\\?\\UNC\\server\\share", nullptr, "a network path"},
        {"\\\\.\\PhysicalDrive0", nullptr, "a device path"},
        {"1:\\Games", nullptr, "no drive letter"},
        {"C:\\\xC0\xAE\xC0\xAE\\x", nullptr, "not UTF-8"},
        {"C:\\\xED\xA0\x80", nullptr, "not UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string why;
        const std::optional<discovery::WindowsPath> p = discovery::resolveWindowsPath(c.path, &why);
        if (c.resolved == nullptr) {
            EXPECT_FALSE(p.has_value()) << joined(*p);
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        } else {
            ASSERT_TRUE(p.has_value()) << why;
            EXPECT_EQ(joined(*p), c.resolved);
        }
    }
}

// INSTALL_PATH as players' registries hold it: each leads into the prefix's
// drives or is passed over with its reason.
TEST(WindowsPaths, InstallPathNeverLeavesThePrefix)
{
    struct Case {
        const char* name;
        std::string value;            // as system.reg holds it
        const char* found;            // the SAVE folder below the prefix, or null
        const char* note;             // part of what -v says
    };
    const Case cases[] = {
        {"plain", R"("INSTALL_PATH"="C:\\Games\\Duskmoor")", "drive_c/Games/Duskmoor/SAVE", nullptr},
        {"dot-dots past the root, where a host folder lies", R"("INSTALL_PATH"="C:\\..\\..\\..\\..\\x")", "drive_c/x/SAVE", nullptr},
        {"dot-dots back down", R"("INSTALL_PATH"="C:\\..\\..\\Games\\Duskmoor")", "drive_c/Games/Duskmoor/SAVE", nullptr},
        {"long-path prefix", R"("INSTALL_PATH"="\\\\?\\C:\\Games\\Duskmoor")", "drive_c/Games/Duskmoor/SAVE", nullptr},
        {"kernel prefix", R"("INSTALL_PATH"="\\??\\D:\\Duskmoor")", "drive_d/Duskmoor/SAVE", nullptr},
        {"trailing dots and spaces", R"("INSTALL_PATH"="C:\\Games. \\Duskmoor..")", "drive_c/Games/Duskmoor/SAVE", nullptr},
        {"slashes", R"("INSTALL_PATH"="C:/Games/Duskmoor/")", "drive_c/Games/Duskmoor/SAVE", nullptr},
        {"a network path", R"("INSTALL_PATH"="\\\\server\\share")", nullptr, "a network path, outside the prefix's drives"},
        {"overlong UTF-8 for a dot", "\"INSTALL_PATH\"=\"C:\\\\\xC0\xAE\xC0\xAE\\\\x\"", nullptr, "INSTALL_PATH is not UTF-8"},
        {"no INSTALL_PATH", R"("Version"="1.0")", nullptr, "the game's key holds no INSTALL_PATH"},
        {"an empty INSTALL_PATH", R"("INSTALL_PATH"="")", nullptr, "the game's INSTALL_PATH is empty"},
        {"a drive the prefix lacks", R"("INSTALL_PATH"="E:\\Duskmoor")", nullptr, "e:/Duskmoor/SAVE': does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::TempDir dir;
        const fs::path home = platform::toPath(dir.path()) / "home";
        // What the path would reach if ".." could leave the drive.
        fs::create_directories(platform::toPath(dir.path()) / "x/SAVE");
        write(platform::toPath(dir.path()) / "x/SAVE/HOST.sav", "");
        makePrefix(home / "pfx", kHead + gameKey32(c.value));
        const Found found = discover(home);
        SCOPED_TRACE(found.looked);
        if (c.found != nullptr)
            EXPECT_EQ(found.saveFolder, c.found);
        else
            EXPECT_EQ(found.saveFolder, std::nullopt);
        if (c.note != nullptr) {
            EXPECT_NE(found.looked.find(c.note), std::string::npos);
        }
        EXPECT_EQ(found.looked.find("HOST.sav"), std::string::npos);
    }
}

// system.reg as large files hold it: the key after many lines, after a line
// past the limit, with CR LF ends and a byte-order mark; a value past the
// limit is passed over with its reason.
TEST(RegistryFile, ReadAStretchAtATime)
{
    const std::string value = R"("INSTALL_PATH"="C:\\Games\\Duskmoor")";
    std::string manyLines = kHead;
    for (int i = 0; i < 200000; ++i)
        manyLines += "[Software\\\\Other\\\\K" + std::to_string(i) + "] 1\n\"v\"=dword:00000001\n";
    std::string crlf;
    for (const char c : kHead + gameKey32(value)) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    struct Case {
        const char* name;
        std::string registry;
        const char* note; // null: found
    };
    const Case cases[] = {
        {"after many lines", manyLines + gameKey32(value), nullptr},
        {"after a line of 3 MiB", kHead + ";" + std::string(3u << 20, 'x') + "\n" + gameKey32(value), nullptr},
        {"CR LF line ends", crlf, nullptr},
        {"a byte-order mark", "\xEF\xBB\xBF" + kHead + gameKey32(value), nullptr},
        {"a value continued over lines", kHead + gameKey32("\"INSTALL_PATH\"=hex(2):43,00,3a,00,5c,00,47,00,61,00,6d,00,\\\n"
                                                      "  65,00,73,00,5c,00,44,00,75,00,73,00,6b,00,6d,00,6f,00,6f,00,72,00,00,00"),
         nullptr},
        {"a value of 2 MiB", kHead + gameKey32("\"INSTALL_PATH\"=\"C:\\\\" + std::string(2u << 20, 'a') + "\""),
         "INSTALL_PATH is longer than 1048576 bytes"},
        {"no last line end", kHead + gameKey32(value).substr(0, gameKey32(value).size() - 1), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::TempDir dir;
        const fs::path home = platform::toPath(dir.path());
        makePrefix(home / "pfx", c.registry);
        const Found found = discover(home);
        SCOPED_TRACE(found.looked);
        if (c.note == nullptr) {
            EXPECT_EQ(found.saveFolder, "drive_c/Games/Duskmoor/SAVE");
        } else {
            EXPECT_EQ(found.saveFolder, std::nullopt);
            EXPECT_NE(found.looked.find(c.note), std::string::npos);
        }
    }
}

// The answer of a prefix is kept by its system.reg's identity: an unchanged
// file is not read again; one rewritten, even with its size and modification
// time as they were, is, since its change time moved.
TEST(RegistryFile, KeptByFileIdentity)
{
    fixtures::TempDir dir;
    const fs::path home = platform::toPath(dir.path());
    const std::string cache = dir.path() + "/cache/prefixes.cache";
    const std::string registryText = kHead + gameKey32(R"("INSTALL_PATH"="C:\\Games\\Duskmoor")");
    makePrefix(home / "pfx", registryText);
    EXPECT_EQ(discover(home, cache).saveFolder, "drive_c/Games/Duskmoor/SAVE");
    ASSERT_TRUE(fs::exists(cache));
    EXPECT_EQ(fs::status(cache).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    EXPECT_EQ(fs::status(home / "cache").permissions() & fs::perms::all, fs::perms::owner_all);

    // The cache, not the file, answers while the file is unchanged: a
    // cache that says D: is believed.
    std::string kept = fixtures::readText(cache);
    const std::string saidC = R"(C:\\Games\\Duskmoor)";
    ASSERT_NE(kept.find(saidC), std::string::npos) << kept;
    kept.replace(kept.find(saidC), saidC.size(), R"(D:\\Duskmoor)");
    write(cache, kept);
    EXPECT_EQ(discover(home, cache).saveFolder, "drive_d/Duskmoor/SAVE");

    // The same bytes written again, the modification time set back: only the
    // change time tells, and the file is read again.
    const fs::path registry = home / "pfx/system.reg";
    const fs::file_time_type time = fs::last_write_time(registry);
    const auto changeTime = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(registry.c_str(), &st), 0);
        return std::pair(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    };
    const auto before = changeTime();
    // The clock behind the change time ticks every few milliseconds: write
    // until it has moved.
    for (int i = 0; i < 100000 && changeTime() == before; ++i) {
        write(registry, registryText);
        fs::last_write_time(registry, time);
    }
    ASSERT_NE(changeTime(), before);
    EXPECT_EQ(discover(home, cache).saveFolder, "drive_c/Games/Duskmoor/SAVE");

    // A cache file that is not one is read as none, and replaced.
    write(cache, "garbage\n\t\t\n");
    EXPECT_EQ(discover(home, cache).saveFolder, "drive_c/Games/Duskmoor/SAVE");
    std::ifstream in(cache);
    std::string first;
    std::getline(in, first);
    EXPECT_NE(first, "garbage");
}

// Where the cache lies in a folder others may write in (XDG_CACHE_HOME on
// a shared disk), another user may plant links where it is written: as the
// cache's own folder, or as its files in a folder of theirs, or write a
// cache there of their own. None is followed or believed; the cache is not
// written, with a note, and the files the links lead to stay as they were.
TEST(RegistryFile, CacheNeverWrittenThroughAnotherUsersLinks)
{
    if (::geteuid() != 0) {
        DUSKMOOR_SKIP("needs root, to plant links as a second user (nobody)");
    }
    constexpr uid_t kNobody = 65534;
    fixtures::TempDir dir;
    const fs::path root = platform::toPath(dir.path());
    makePrefix(root / "home/pfx", kHead + gameKey32(R"("INSTALL_PATH"="C:\\Games\\Duskmoor")"));
    fs::create_directories(root / "shared");
    fs::permissions(root / "shared", fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(root, fs::perms::all);
    write(root / "victim.txt", "the victim's own text\n");
    fs::create_directories(root / "victims-folder");

    // A cache of the second user's that says the prefix names D:, for the
    // very file the prefix holds.
    const fs::path registry = root / "home/pfx/system.reg";
    struct stat st {};
    ASSERT_EQ(::stat(registry.c_str(), &st), 0);
    const auto ns = [](const timespec& t) { return std::to_string(std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec); };
    const std::string poisoned = "duskmoor prefix cache 2\n" + platform::fromPath(registry) + "\t" + std::to_string(st.st_dev)
                                 + "\t" + std::to_string(st.st_ino) + "\t" + std::to_string(st.st_size) + "\t"
                                 + ns(st.st_mtim) + "\t" + ns(st.st_ctim) + "\t3\tD:\\\\Duskmoor\n";

    // As the second user: a cache folder of theirs that anyone may write
    // in, with the cache's name a link to the victim; a link in place of a
    // second cache folder; and a folder of theirs with that cache.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const bool ok = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0
                        && ::mkdir((root / "shared/theirs").c_str(), 0777) == 0
                        && ::chmod((root / "shared/theirs").c_str(), 0777) == 0
                        && ::symlink((root / "victim.txt").c_str(), (root / "shared/theirs/prefixes.cache").c_str()) == 0
                        && ::symlink((root / "victims-folder").c_str(), (root / "shared/linked").c_str()) == 0
                        && ::mkdir((root / "shared/poisoned").c_str(), 0755) == 0;
        std::ofstream(root / "shared/poisoned/prefixes.cache") << poisoned;
        ::_exit(ok && fs::exists(root / "shared/poisoned/prefixes.cache") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second user could not plant the links";

    for (const char* cache :
         {"shared/theirs/prefixes.cache", "shared/linked/prefixes.cache", "shared/poisoned/prefixes.cache"}) {
        SCOPED_TRACE(cache);
        const Found found = discover(root / "home", platform::fromPath(root / cache));
        EXPECT_EQ(found.saveFolder, "drive_c/Games/Duskmoor/SAVE");
        EXPECT_NE(found.looked.find("belongs to another user or is not a private folder"), std::string::npos)
            << found.looked;
    }
    EXPECT_EQ(fixtures::readText(platform::fromPath(root / "victim.txt")), "the victim's own text\n");
    EXPECT_TRUE(fs::is_empty(root / "victims-folder"));
    EXPECT_TRUE(fs::is_symlink(root / "shared/theirs/prefixes.cache"));
}

#endif
