// What the Win32 file layer adds to the portable file tests: UTF-8 paths
// through the wide API, the game holding the savegame open while the editor
// saves, and failures reported as the portable error conditions the savegame
// code tests for.

#ifdef _WIN32

#include "platform/files.h"
#include "platform/paths.h"
#include "savegame/backup.h"
#include "savegame/replace.h"
#include "tests/fixtures/demo.h"
#include "tests/fixtures/session.h"

#include <gtest/gtest.h>

#include "platform/win32.h"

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
    const std::string fresh = savegame::temporaryName(save);
    File f = File::createNew(fresh, &current, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_FALSE(f.writeAt(0, fixtures::countingBytes(7000)));
    ASSERT_FALSE(f.sync());
    f.close();
    const std::string backup = savegame::backupName(save, 1800000000, 1);
    ASSERT_FALSE(platform::hardLink(save, backup));
    current.close();
    ec = platform::replaceFile(fresh, save);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(fixtures::readFile(save), fixtures::countingBytes(7000));
    EXPECT_EQ(fixtures::readFile(backup), content);
    EXPECT_EQ(savegame::listBackups(save), std::vector<std::string>{backup});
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

// ------------------------------------------------------- the game holds it

struct ShareCase {
    const char* label;
    DWORD othersShareMode; // how the game opened the savegame
    bool mayReplace;       // whether Windows lets a save replace it meanwhile
};

void PrintTo(const ShareCase& c, std::ostream* os)
{
    *os << c.label;
}

class GameHoldsTheSavegame : public testing::TestWithParam<ShareCase> {
protected:
    fixtures::TempDir m_dir;
};

// The game has the savegame open while the editor saves. Where its sharing
// lets the file be replaced, the save goes through whole; where it does not,
// the save says to close the game, and the file and its backups stay as they
// were. Never a mixed file.
TEST_P(GameHoldsTheSavegame, SavesWholeOrAsksToCloseTheGame)
{
    const ShareCase& c = GetParam();
    const std::string path = m_dir.file("SAVE1.sav");
    const fixtures::SavegameBuilder b = fixtures::demoSavegame();
    const Bytes original = b.build();
    fixtures::writeFile(path, original);
    fixtures::TestSession s;
    s.ReadSavegame(path);
    ASSERT_TRUE(sheet::typeAndLeave(*s.sheet.find("ST3"), std::to_string(b.strengthOf(3) + 1)));

    const HANDLE game = ::CreateFileW(platform::toPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, c.othersShareMode,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(game, INVALID_HANDLE_VALUE);
    std::string message;
    try {
        s.WriteSavegame();
    } catch (const base::Error& e) {
        message = e.what();
    }
    ::CloseHandle(game);
    SCOPED_TRACE(message);
    if (message.empty()) {
        EXPECT_TRUE(c.mayReplace) << "saved although the game shares nothing";
        EXPECT_EQ(fixtures::readFile(path).size(), original.size() + 27);
        ASSERT_EQ(savegame::listBackups(path).size(), 1u);
        EXPECT_EQ(fixtures::readFile(savegame::listBackups(path).front()), original);
    } else {
        EXPECT_NE(message.find("close the game and save again"), std::string::npos) << message;
        EXPECT_EQ(fixtures::readFile(path), original);
        EXPECT_TRUE(savegame::listBackups(path).empty());
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(platform::toPath(m_dir.path())), {}), 1);
        EXPECT_TRUE(s.canSave());
    }
}

INSTANTIATE_TEST_SUITE_P(
    ShareModes, GameHoldsTheSavegame,
    testing::Values(ShareCase{"SharesEverything", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
                    ShareCase{"SharesReadAndWrite", FILE_SHARE_READ | FILE_SHARE_WRITE, false},
                    ShareCase{"SharesReadOnly", FILE_SHARE_READ, false},
                    ShareCase{"SharesNothing", 0, false}),
    [](const testing::TestParamInfo<ShareCase>& param) { return std::string(param.param.label); });

// The game opened the savegame without sharing before the editor loaded it:
// the load fails with the advice a save gives, for the window and the
// command line alike.
TEST(GameHoldsTheSavegameUnshared, LoadSaysToCloseTheGame)
{
    const fixtures::TempDir dir;
    const std::string path = dir.file("SAVE1.sav");
    fixtures::writeFile(path, fixtures::demoSavegame().build());
    const HANDLE game = ::CreateFileW(platform::toPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(game, INVALID_HANDLE_VALUE);
    std::string message;
    try {
        fixtures::TestSession s;
        s.ReadSavegame(path);
    } catch (const base::FileAccessError& e) {
        message = e.what();
    }
    ::CloseHandle(game);
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find("close the game"), std::string::npos) << message;
}

// A save refused after its backup was made, while the game holds the
// savegame with every sharing: the backup is a second name of the file the
// game holds, and Windows keeps a deleted name until the last handle goes.
// It must be out of the listing at once, and gone once the game lets go.
TEST(GameHoldsTheSavegameShared, RefusedSaveLeavesNoBackupListed)
{
    const fixtures::TempDir dir;
    const std::string path = dir.file("SAVE1.sav");
    const Bytes original = fixtures::demoSavegame().build();
    fixtures::writeFile(path, original);
    const HANDLE game = ::CreateFileW(platform::toPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(game, INVALID_HANDLE_VALUE);
    const savegame::ReplaceHook refuse = [](savegame::ReplaceStep step) {
        return step == savegame::ReplaceStep::BeforeCheck ? std::error_code(platform::FileErrc::inUse)
                                                          : std::error_code();
    };
    savegame::ReplaceOptions options;
    options.hook = &refuse;
    EXPECT_THROW(savegame::replaceSavegame(path, fixtures::countingBytes(100), options), base::FileAccessError);
    EXPECT_TRUE(savegame::listBackups(path).empty());
    EXPECT_EQ(fixtures::readFile(path), original);
    ::CloseHandle(game);
    EXPECT_TRUE(savegame::listBackups(path).empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(platform::toPath(dir.path())), {}), 1)
        << "only the savegame is left";
}

// A savegame with the read-only attribute loads, and its save says why not.
TEST(Win32ReadOnly, LoadsButIsNotSaved)
{
    const fixtures::TempDir dir;
    const std::string path = dir.file("SAVE1.sav");
    const Bytes original = fixtures::demoSavegame().build();
    fixtures::writeFile(path, original);
    ASSERT_TRUE(::SetFileAttributesW(platform::toPath(path).c_str(), FILE_ATTRIBUTE_READONLY));
    fixtures::TestSession s;
    s.ReadSavegame(path);
    try {
        s.WriteSavegame();
        ADD_FAILURE() << "saved";
    } catch (const base::FileAccessError& e) {
        EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos) << e.what();
    }
    ::SetFileAttributesW(platform::toPath(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(fixtures::readFile(path), original);
    EXPECT_TRUE(savegame::listBackups(path).empty());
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

} // namespace

#endif // _WIN32
