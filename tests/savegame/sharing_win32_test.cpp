// What Windows adds to the savegame's load and save: the game holding the
// savegame open while the editor saves, and the read-only attribute.

#ifdef _WIN32

#include "platform/files.h"
#include "platform/paths.h"
#include "savegame/backup.h"
#include "savegame/replace.h"
#include "tests/fixtures/demo.h"
#include "tests/fixtures/session.h"

#include <gtest/gtest.h>

#include "platform/win32.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>

namespace {

using fixtures::Bytes;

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

} // namespace

#endif // _WIN32
