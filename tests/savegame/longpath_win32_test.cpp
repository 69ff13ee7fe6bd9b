// Savegames whose paths pass Windows' old limit of 260 characters: every
// file call of the Win32 layer, and the listing that finds backups, must
// reach them. The test makes and reads its folders through the `\\?\` form
// itself, so that it does not share the code's blind spot.

#ifdef _WIN32

#include "platform/files.h"
#include "platform/folder.h"
#include "platform/win32support.h"
#include "savegame/backup.h"
#include "savegame/replace.h"
#include "tests/fixtures/demo.h"
#include "tests/fixtures/session.h"

#include <gtest/gtest.h>

#include "platform/win32.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

namespace {

using fixtures::Bytes;

std::wstring extended(const std::string& path)
{
    std::error_code ec;
    std::wstring wide = platform::widen(path, ec);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return L"\\\\?\\" + wide;
}

Bytes readLong(const std::string& path)
{
    const HANDLE h = ::CreateFileW(extended(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    Bytes bytes(::GetFileSize(h, nullptr));
    DWORD got = 0;
    const BOOL ok = ::ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    ::CloseHandle(h);
    return ok && got == bytes.size() ? bytes : Bytes{};
}

bool writeLong(const std::string& path, const Bytes& bytes)
{
    const HANDLE h
        = ::CreateFileW(extended(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    const BOOL ok = ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    ::CloseHandle(h);
    return ok && put == bytes.size();
}

// What the temporary folder's own clean-up cannot reach.
void removeTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    const HANDLE h = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                removeTree(folder + L"\\" + name);
            else
                ::DeleteFileW((folder + L"\\" + name).c_str());
        } while (::FindNextFileW(h, &found));
        ::FindClose(h);
    }
    ::RemoveDirectoryW(folder.c_str());
}

struct LongPathCase {
    std::size_t length; // of the savegame's path, in characters
    char separator;     // between the folders the test adds
};

void PrintTo(const LongPathCase& c, std::ostream* os)
{
    *os << c.length << (c.separator == '/' ? " with /" : "");
}

class LongSavegamePath : public testing::TestWithParam<LongPathCase> {
protected:
    void TearDown() override { removeTree(extended(m_dir.file("deep"))); }

    // The path of a savegame "SAVE3.sav" exactly `length` characters long,
    // its folders made.
    std::string savegamePath(const LongPathCase& c)
    {
        const std::string name = "SAVE3.sav";
        std::string folder = m_dir.path() + "\\deep";
        EXPECT_TRUE(::CreateDirectoryW(extended(folder).c_str(), nullptr));
        for (std::size_t piece = 0; folder.size() + 1 + name.size() < c.length; ++piece) {
            const std::size_t left = c.length - folder.size() - 1 - name.size();
            // Each folder a separator and at least one letter; none the last
            // character short of the length.
            std::size_t take = std::min<std::size_t>(left, 60);
            if (left - take == 1)
                take -= 2;
            folder += c.separator + std::string(take - 1, static_cast<char>('a' + piece % 26));
            EXPECT_TRUE(::CreateDirectoryW(extended(folder).c_str(), nullptr)) << folder;
        }
        return folder + c.separator + name;
    }

    fixtures::TempDir m_dir;
};

// Twelve saves, then a restore of the oldest backup kept: the listing finds
// every backup, the numbers go on from the largest, pruning keeps the newest
// ten, and each backup holds the savegame as it was before its save.
TEST_P(LongSavegamePath, BackupsAreListedNumberedPrunedAndRestored)
{
    const std::string path = savegamePath(GetParam());
    ASSERT_EQ(path.size(), GetParam().length);
    const fixtures::SavegameBuilder b = fixtures::demoSavegame();
    ASSERT_TRUE(writeLong(path, b.build()));

    std::vector<Bytes> before{{}}; // before[n]: the savegame that backup n holds
    for (int save = 1; save <= 12; ++save) {
        before.push_back(readLong(path));
        fixtures::TestSession s;
        s.ReadSavegame(path);
        ASSERT_TRUE(sheet::typeAndLeave(*s.sheet.find("ST3"), std::to_string(b.strengthOf(3) + save)));
        s.WriteSavegame();
    }
    EXPECT_NE(readLong(path), before[12]);

    std::vector<savegame::BackupInfo> backups = savegame::backupsOf(path);
    ASSERT_EQ(backups.size(), savegame::kBackupsKept);
    for (std::size_t i = 0; i < backups.size(); ++i) {
        const std::uint64_t number = 3 + i;
        EXPECT_EQ(backups[i].number, number);
        EXPECT_EQ(readLong(backups[i].path), before[number]) << backups[i].path;
    }

    // The restore of the command line: the oldest backup's bytes replace the
    // savegame, which gets the next number as its backup.
    const Bytes last = readLong(path);
    fixtures::TestSession r;
    r.ReadSavegame(backups.front().path);
    const std::string made = savegame::replaceSavegame(path, r.globals().FileImage.bytes(), {}).backup;
    savegame::pruneBackups(path, made);
    EXPECT_EQ(readLong(path), before[3]);
    backups = savegame::backupsOf(path);
    ASSERT_EQ(backups.size(), savegame::kBackupsKept);
    EXPECT_EQ(backups.front().number, 4u);
    EXPECT_EQ(backups.back().number, 13u);
    EXPECT_EQ(backups.back().path, made);
    EXPECT_EQ(readLong(made), last);

    // Nothing else was left in the folder: no temporary file, no stray name.
    std::error_code ec;
    const std::string folder = path.substr(0, path.size() - std::string("SAVE3.sav").size());
    EXPECT_EQ(platform::regularFilesIn(folder, ec).size(), 1 + savegame::kBackupsKept);
    EXPECT_FALSE(ec) << ec.message();
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongSavegamePath,
                         testing::Values(LongPathCase{200, '\\'}, LongPathCase{259, '\\'}, LongPathCase{261, '\\'},
                                         LongPathCase{300, '\\'}, LongPathCase{300, '/'}),
                         [](const testing::TestParamInfo<LongPathCase>& param) {
                             return std::to_string(param.param.length)
                                 + (param.param.separator == '/' ? "WithSlashes" : "");
                         });

} // namespace

#endif // _WIN32
