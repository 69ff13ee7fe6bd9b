// What the Win32 file layer adds to the portable file tests: UTF-8 paths
// through the wide API, long paths, and failures reported as the portable
// error conditions the savegame code tests for.

#ifdef _WIN32

#include "platform/files.h"
#include "platform/folder.h"
#include "platform/paths.h"
#include "platform/win32support.h"
#include "tests/fixtures/files.h"

#include <gtest/gtest.h>

#include "platform/win32.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

namespace {

using fixtures::Bytes;
using platform::File;

// ------------------------------------------------------------ non-ASCII paths

struct FolderName {
    const char* label;
    const char* utf8;
};

void PrintTo(const FolderName& f, std::ostream* os)
{
    *os << f.label;
}

class NonAsciiFolder : public testing::TestWithParam<FolderName> {
protected:
    fixtures::TempDir m_dir;
};

// The whole life of a savegame in a folder whose name is not ASCII: each path
// goes in as UTF-8 and must reach the file system as that name, not as bytes
// of some code page.
TEST_P(NonAsciiFolder, LoadGrowFlushRewriteAndBackUp)
{
    const std::string name = GetParam().utf8;
    const std::string folder = m_dir.path() + "\\" + name;
    ASSERT_TRUE(std::filesystem::create_directory(platform::toPath(folder)));
    const std::string save = folder + "\\SAVE3.sav";
    const Bytes content = fixtures::countingBytes(5000);
    fixtures::writeFile(save, content);

    // The folder the system lists under the temporary folder is the one named.
    std::vector<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(platform::toPath(m_dir.path())))
        listed.push_back(platform::fromPath(entry.path().filename()));
    EXPECT_EQ(listed, std::vector<std::string>{name});

    // Read, written anew beside itself, backed up by a second name, replaced.
    std::error_code ec;
    File current = File::openRead(save, ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(current.size(ec), content.size());
    ASSERT_FALSE(current.lockExclusive(0));
    const std::string fresh = folder + "\\.SAVE3.sav.1-000000000001.tmp";
    File f = File::createNew(fresh, &current, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_FALSE(f.writeAt(0, fixtures::countingBytes(7000)));
    ASSERT_FALSE(f.sync());
    f.close();
    const std::string backup = save + ".20270115T080000Z-1.bak";
    ASSERT_FALSE(platform::hardLink(save, backup));
    current.close();
    ec = platform::replaceFile(fresh, save);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(fixtures::readFile(save), fixtures::countingBytes(7000));
    EXPECT_EQ(fixtures::readFile(backup), content);
    std::vector<std::string> names = platform::regularFilesIn(folder, ec);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"SAVE3.sav", "SAVE3.sav.20270115T080000Z-1.bak"}));
}

INSTANTIATE_TEST_SUITE_P(Names, NonAsciiFolder,
                         testing::Values(FolderName{"Latin1", "Spielst\xc3\xa4nde \xc3\x9f"},
                                         FolderName{"Cyrillic", "\xd0\xa1\xd0\xbe\xd1\x85\xd1\x80\xd0\xb0\xd0\xbd\xd0\xb5"
                                                                "\xd0\xbd\xd0\xb8\xd1\x8f"},
                                         FolderName{"Japanese", "\xe3\x82\xbb\xe3\x83\xbc\xe3\x83\x96"},
                                         FolderName{"OutsideTheBasicPlane", "Moor \xf0\x9f\x8e\xb2"}),
                         [](const testing::TestParamInfo<FolderName>& param) { return std::string(param.param.label); });

TEST(Win32Paths, TextThatIsNotUtf8IsRefused)
{
    const fixtures::TempDir dir;
    const std::string bad = dir.path() + "\\SAVE\xff\xfe.sav";
    std::error_code ec;
    const File f = File::openRead(bad, ec);
    EXPECT_EQ(ec, std::errc::illegal_byte_sequence);
    EXPECT_FALSE(f.isOpen());
    File::createNew(bad, nullptr, ec);
    EXPECT_EQ(ec, std::errc::illegal_byte_sequence);
    EXPECT_TRUE(std::filesystem::is_empty(platform::toPath(dir.path()))) << "nothing may be created";
}

// The replace that keeps the old file, with the game holding the savegame
// open: sharing everything, the old file (still the one the editor holds)
// goes to the name given, whole, and the new one takes its place; without
// sharing deletion, nothing moves and the game is named as the reason.
TEST(Win32ReplaceKeepingOld, PutsTheOldFileAsideOrMovesNothing)
{
    const fixtures::TempDir dir;
    const std::string save = dir.file("SAVE1.sav");
    const std::string fresh = dir.file("new");
    const std::string aside = dir.file("aside");
    const Bytes old = fixtures::countingBytes(3000);
    const Bytes next = fixtures::countingBytes(4000);
    for (const DWORD share : {DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
                              DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
        const bool mayMove = (share & FILE_SHARE_DELETE) != 0;
        SCOPED_TRACE(mayMove ? "the game shares deletion" : "the game does not share deletion");
        fixtures::writeFile(save, old);
        fixtures::writeFile(fresh, next);
        std::error_code ec;
        const File current = File::openRead(save, ec);
        ASSERT_FALSE(ec) << ec.message();
        const platform::FileId id = current.id(ec);
        const HANDLE game = ::CreateFileW(platform::toPath(save).c_str(), GENERIC_READ | GENERIC_WRITE, share,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(game, INVALID_HANDLE_VALUE);
        ec = platform::replaceKeepingOld(fresh, save, aside);
        ::CloseHandle(game);
        if (mayMove) {
            ASSERT_FALSE(ec) << ec.message();
            EXPECT_EQ(fixtures::readFile(save), next);
            EXPECT_EQ(fixtures::readFile(aside), old);
            EXPECT_EQ(platform::idOf(aside, ec), id);
            EXPECT_FALSE(std::filesystem::exists(platform::toPath(fresh)));
            std::filesystem::remove(platform::toPath(aside));
        } else {
            EXPECT_EQ(ec, platform::FileErrc::inUse) << ec.message();
            EXPECT_EQ(fixtures::readFile(save), old);
            EXPECT_EQ(fixtures::readFile(fresh), next);
            EXPECT_FALSE(std::filesystem::exists(platform::toPath(aside)));
        }
    }
}

// -------------------------------------------------------- portable conditions

struct FailureCase {
    const char* label;
    std::function<std::error_code(const fixtures::TempDir&)> act;
    std::errc expected;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.label;
}

class Win32Failures : public testing::TestWithParam<FailureCase> {};

// The savegame code compares against these conditions: a backup name that is
// taken is skipped, any other failure is reported.
TEST_P(Win32Failures, ComeOutAsPortableConditions)
{
    const fixtures::TempDir dir;
    EXPECT_EQ(GetParam().act(dir), GetParam().expected);
}

std::error_code openError(const std::string& path)
{
    std::error_code ec;
    const File f = File::openRead(path, ec);
    return ec;
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, Win32Failures,
    testing::Values(
        FailureCase{"NewFileWhereOneExists",
                    [](const fixtures::TempDir& d) {
                        fixtures::writeFile(d.file("SAVE1.sav.bak"), {1});
                        std::error_code ec;
                        File::createNew(d.file("SAVE1.sav.bak"), nullptr, ec);
                        return ec;
                    },
                    std::errc::file_exists},
        FailureCase{"RenameOntoAFileThatExists",
                    [](const fixtures::TempDir& d) {
                        fixtures::writeFile(d.file("a"), {1});
                        fixtures::writeFile(d.file("b"), {2});
                        return platform::renameNew(d.file("a"), d.file("b"));
                    },
                    std::errc::file_exists},
        FailureCase{"LinkOntoAFileThatExists",
                    [](const fixtures::TempDir& d) {
                        fixtures::writeFile(d.file("a"), {1});
                        fixtures::writeFile(d.file("b"), {2});
                        return platform::hardLink(d.file("a"), d.file("b"));
                    },
                    std::errc::file_exists},
        FailureCase{"ReplaceAMissingFileKeepingIt",
                    [](const fixtures::TempDir& d) {
                        fixtures::writeFile(d.file("new"), {1});
                        return platform::replaceKeepingOld(d.file("new"), d.file("SAVE9.sav"), d.file("aside"));
                    },
                    std::errc::no_such_file_or_directory},
        FailureCase{"OpenAMissingFile", [](const fixtures::TempDir& d) { return openError(d.file("SAVE9.sav")); },
                    std::errc::no_such_file_or_directory},
        FailureCase{"OpenInAMissingFolder",
                    [](const fixtures::TempDir& d) { return openError(d.file("SAVE\\SAVE1.sav")); },
                    std::errc::no_such_file_or_directory},
        FailureCase{"OpenAFolder",
                    [](const fixtures::TempDir& d) {
                        std::filesystem::create_directory(platform::toPath(d.file("SAVE")));
                        return openError(d.file("SAVE"));
                    },
                    std::errc::is_a_directory}),
    [](const testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.label); });

// The form each path takes on its way to the W functions.
TEST(Win32LongPaths, WidenedToTheFormWindowsTakesWhole)
{
    const std::string longName(250, 'x');
    struct Case {
        std::string given;
        std::wstring expected;
    };
    const std::vector<Case> cases{
        {"C:\\games\\SAVE3.sav", L"C:\\games\\SAVE3.sav"},
        {"C:/games/SAVE3.sav", L"C:/games/SAVE3.sav"},
        {"C:\\games\\" + longName, L"\\\\?\\C:\\games\\" + std::wstring(250, L'x')},
        {"C:/games/./old/../" + longName, L"\\\\?\\C:\\games\\" + std::wstring(250, L'x')},
        {"\\\\server\\share\\" + longName, L"\\\\?\\UNC\\server\\share\\" + std::wstring(250, L'x')},
        {"//server/share/" + longName, L"\\\\?\\UNC\\server\\share\\" + std::wstring(250, L'x')},
        {"\\\\?\\C:\\" + longName, L"\\\\?\\C:\\" + std::wstring(250, L'x')},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        EXPECT_EQ(platform::widenPath(c.given, ec), c.expected) << c.given;
        EXPECT_FALSE(ec) << c.given;
    }
}

} // namespace

#endif // _WIN32
