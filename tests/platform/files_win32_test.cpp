// What the Win32 file layer adds to the portable mapped-file tests: UTF-8
// paths through the wide API, other programs' share modes, and failures
// reported as the portable error conditions the savegame code tests for.

#ifdef _WIN32

#include "platform/mappedfile.h"
#include "platform/paths.h"
#include "tests/fixtures/savegamebuilder.h"

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

namespace {

using fixtures::Bytes;
using platform::FileHandle;
using platform::MappedView;
using Growth = platform::FileHandle::Growth;

Bytes counting(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i * 13 + 5);
    return b;
}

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
    const Bytes content = counting(5000);
    fixtures::writeFile(save, content);

    // The folder the system lists under the temporary folder is the one named.
    std::vector<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(platform::toPath(m_dir.path())))
        listed.push_back(platform::fromPath(entry.path().filename()));
    EXPECT_EQ(listed, std::vector<std::string>{name});

    ASSERT_TRUE(platform::fileExists(save));
    Bytes expected = content;
    expected.resize(content.size() + 54, 0);
    {
        std::error_code ec;
        FileHandle f = FileHandle::openReadWrite(save, ec);
        ASSERT_FALSE(ec) << ec.message();
        EXPECT_EQ(f.size(ec), content.size());
        ASSERT_FALSE(f.reserve(expected.size()));
        MappedView v = f.map(expected.size(), ec, Growth::Allow);
        ASSERT_FALSE(ec) << ec.message();
        f.close();
        ASSERT_EQ(v.size(), expected.size());
        EXPECT_EQ(Bytes(v.data(), v.data() + v.size()), expected);
        for (std::size_t i = 0; i < expected.size(); i += 611)
            v.data()[i] = expected[i] = static_cast<std::uint8_t>(~expected[i]);
        EXPECT_FALSE(v.flush());
    }
    EXPECT_EQ(fixtures::readFile(save), expected);

    const std::string backup = save + ".20261215-032405.bak";
    EXPECT_FALSE(platform::writeNewFile(backup, content));
    EXPECT_EQ(fixtures::readFile(backup), content);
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
    EXPECT_FALSE(platform::fileExists(bad));
    std::error_code ec;
    const FileHandle f = FileHandle::openReadWrite(bad, ec);
    EXPECT_EQ(ec, std::errc::illegal_byte_sequence);
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(platform::writeNewFile(bad, counting(3)), std::errc::illegal_byte_sequence);
    EXPECT_TRUE(std::filesystem::is_empty(platform::toPath(dir.path()))) << "nothing may be created";
}

// ------------------------------------------------------ other programs' handles

struct ShareCase {
    const char* label;
    DWORD othersShareMode; // how the other program opened the savegame
    bool weCanOpen;
};

void PrintTo(const ShareCase& c, std::ostream* os)
{
    *os << c.label;
}

class OtherProgramHoldsTheFile : public testing::TestWithParam<ShareCase> {
protected:
    fixtures::TempDir m_dir;
};

// The game may have the savegame open. When it lets others read and write,
// the editor opens it and both see each other's bytes; when it does not, the
// open fails with an error and the file stays as it was.
TEST_P(OtherProgramHoldsTheFile, OpensOnlyWhenTheOtherShares)
{
    const ShareCase& c = GetParam();
    const std::string path = m_dir.file("SAVE1.sav");
    const Bytes content = counting(100);
    fixtures::writeFile(path, content);
    const HANDLE other = ::CreateFileW(platform::toPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      c.othersShareMode, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);

    std::error_code ec;
    FileHandle f = FileHandle::openReadWrite(path, ec);
    EXPECT_EQ(f.isOpen(), c.weCanOpen);
    EXPECT_EQ(static_cast<bool>(ec), !c.weCanOpen) << ec.message();
    if (f.isOpen()) {
        MappedView v = f.map(content.size(), ec);
        ASSERT_FALSE(ec) << ec.message();
        v.data()[7] = 0xA5;
        EXPECT_FALSE(v.flush());
        std::uint8_t read[8] = {};
        DWORD got = 0;
        ASSERT_TRUE(::ReadFile(other, read, sizeof read, &got, nullptr));
        EXPECT_EQ(read[7], 0xA5) << "the other program reads what the view wrote";
        const std::uint8_t written = 0x3C;
        LARGE_INTEGER at;
        at.QuadPart = 20;
        ASSERT_TRUE(::SetFilePointerEx(other, at, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::WriteFile(other, &written, 1, &got, nullptr));
        EXPECT_EQ(v.data()[20], 0x3C) << "the view shows what the other program wrote";
    }
    f.close();
    ::CloseHandle(other);
    if (!c.weCanOpen) {
        EXPECT_EQ(fixtures::readFile(path), content);
    }
}

INSTANTIATE_TEST_SUITE_P(ShareModes, OtherProgramHoldsTheFile,
                         testing::Values(ShareCase{"SharesReadAndWrite", FILE_SHARE_READ | FILE_SHARE_WRITE, true},
                                         ShareCase{"SharesReadOnly", FILE_SHARE_READ, false},
                                         ShareCase{"SharesNothing", 0, false}),
                         [](const testing::TestParamInfo<ShareCase>& param) { return std::string(param.param.label); });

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
    const FileHandle f = FileHandle::openReadWrite(path, ec);
    return ec;
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, Win32Failures,
    testing::Values(
        FailureCase{"NewFileWhereOneExists",
                    [](const fixtures::TempDir& d) {
                        fixtures::writeFile(d.file("SAVE1.sav.bak"), {1});
                        return platform::writeNewFile(d.file("SAVE1.sav.bak"), counting(5));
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

// ---------------------------------------------------------------- reservation

// A length no file system gives: the reservation fails and the file keeps
// its length and its bytes.
TEST(Win32Reserve, AFailedReservationLeavesTheFile)
{
    const fixtures::TempDir dir;
    const std::string path = dir.file("SAVE1.sav");
    const Bytes content = counting(1000);
    fixtures::writeFile(path, content);
    {
        std::error_code ec;
        FileHandle f = FileHandle::openReadWrite(path, ec);
        ASSERT_FALSE(ec) << ec.message();
        const std::error_code reserved = f.reserve(std::uint64_t{1} << 62);
        if (!reserved) {
            (void)f.resize(content.size());
            GTEST_SKIP() << "this file system takes a sparse file of 4 EiB";
        }
        EXPECT_EQ(f.size(ec), content.size());
        EXPECT_TRUE(f.reserve(std::uint64_t{1} << 63)) << "beyond what a file offset can say";
        EXPECT_EQ(f.size(ec), content.size());
    }
    EXPECT_EQ(fixtures::readFile(path), content);
}

} // namespace

#endif // _WIN32
