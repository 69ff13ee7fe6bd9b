// The install folder read through the Win32 registry. The values are set with
// the system's own reg.exe, in the 32-bit and the 64-bit view, and read back
// through readInstallPath() and savegameFolder(). The tests change
// HKEY_LOCAL_MACHINE: they are meant for a throw-away Wine prefix.

#ifdef _WIN32

#include "base/errors.h"
#include "discovery/installfolder.h"
#include "platform/paths.h"
#include "tests/fixtures/savegamebuilder.h"

#include <gtest/gtest.h>

#include "platform/win32.h"
#include "tests/fixtures/process_win32.h"
#include "tests/discovery/registrylock_win32.h"

#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kKey[] = L"HKLM\\Software\\Corvant\\DUSKMOOR";
constexpr wchar_t kVendorKey[] = L"HKLM\\Software\\Corvant";

using fixtures::quotedArgument;

// Runs reg.exe with `args` and returns its exit code; its messages go nowhere.
DWORD reg(const std::wstring& args)
{
    const fixtures::ProcessOutcome ran = fixtures::runProcess({}, L"reg.exe " + args);
    EXPECT_TRUE(ran.started) << "reg.exe did not start: " << ran.failure;
    return ran.exitCode;
}

std::wstring viewSwitch(int bits)
{
    return bits == 32 ? L" /reg:32" : L" /reg:64";
}

// What one registry view holds: nothing, the key alone, or the key with
// INSTALL_PATH of `type` ("REG_SZ" and so on) holding `data` as reg add takes it.
struct Entry {
    int view;
    std::wstring type;
    std::wstring data;
};

void addToRegistry(const Entry& e)
{
    std::wstring args = L"add " + quotedArgument(kKey);
    if (!e.type.empty())
        args += L" /v INSTALL_PATH /t " + e.type + L" /d " + quotedArgument(e.data);
    ASSERT_EQ(reg(args + L" /f" + viewSwitch(e.view)), 0u) << args;
}

using fixtures::RegistryLock;

class InstallFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const int bits : {32, 64})
            reg(L"delete " + quotedArgument(kVendorKey) + L" /f" + viewSwitch(bits)); // fails when it is not there
    }

    RegistryLock m_lock;
};

struct RegistryCase {
    const char* name;
    std::vector<Entry> entries;
    std::optional<std::string> expected; // nothing: the key is not there
    bool typeError = false;
};

void PrintTo(const RegistryCase& c, std::ostream* os)
{
    *os << c.name;
}

class InstallFolderCases : public InstallFolderTest, public testing::WithParamInterface<RegistryCase> {};

TEST_P(InstallFolderCases, ReadsWhatTheRegistryHolds)
{
    const RegistryCase& c = GetParam();
    for (const Entry& e : c.entries)
        ASSERT_NO_FATAL_FAILURE(addToRegistry(e));

    if (c.typeError) {
        EXPECT_THROW(discovery::readInstallPath(), base::RegistryTypeError);
        EXPECT_THROW(discovery::savegameFolder(), base::RegistryTypeError);
        return;
    }
    EXPECT_EQ(discovery::readInstallPath(), c.expected);
    const std::optional<std::string> folder = c.expected ? std::optional(*c.expected + "\\SAVE") : std::nullopt;
    EXPECT_EQ(discovery::savegameFolder(), folder);
}

INSTANTIATE_TEST_SUITE_P(
    Registry, InstallFolderCases,
    testing::ValuesIn(std::vector<RegistryCase>{
        {"NoKeyInEitherView", {}, std::nullopt},
        {"KeyWithoutTheValue", {{32, L"", L""}}, ""},
        {"TextIn32BitView", {{32, L"REG_SZ", L"C:\\Games\\Duskmoor"}}, "C:\\Games\\Duskmoor"},
        {"Only64BitViewHasTheKey", {{64, L"REG_SZ", L"D:\\Duskmoor"}}, "D:\\Duskmoor"},
        {"The32BitViewComesFirst",
         {{32, L"REG_SZ", L"C:\\Games\\Duskmoor"}, {64, L"REG_SZ", L"D:\\Duskmoor"}},
         "C:\\Games\\Duskmoor"},
        // The first key that opens answers, even without the value.
        {"The32BitKeyWithoutValueStillComesFirst", {{32, L"", L""}, {64, L"REG_SZ", L"D:\\Duskmoor"}}, ""},
        {"ATypeErrorIn64BitViewIsNeverSeen",
         {{32, L"REG_SZ", L"C:\\Games\\Duskmoor"}, {64, L"REG_DWORD", L"7"}},
         "C:\\Games\\Duskmoor"},
        {"EmptyText", {{32, L"REG_SZ", L""}}, ""},
        {"ExpandableTextIsNotExpanded",
         {{32, L"REG_EXPAND_SZ", L"%ProgramFiles%\\Duskmoor"}},
         "%ProgramFiles%\\Duskmoor"},
        {"NonAsciiFolderComesAsUtf8",
         {{32, L"REG_SZ", L"C:\\Spiele\\D\u00fcstermoor \u03a9 \u30bb\u30fc\u30d6 \U0001F3B2"}},
         "C:\\Spiele\\D\xc3\xbcstermoor \xce\xa9 \xe3\x82\xbb\xe3\x83\xbc\xe3\x83\x96 \xf0\x9f\x8e\xb2"},
        {"TrailingBackslashIsKept", {{32, L"REG_SZ", L"C:\\Games\\"}}, "C:\\Games\\"},
        {"SpacesAndQuotesAreKept", {{32, L"REG_SZ", L" \"C:\\Games\" "}}, " \"C:\\Games\" "},
        {"EmptyBinaryReadsAsEmpty", {{32, L"REG_BINARY", L""}}, ""},
        {"DwordIsATypeError", {{32, L"REG_DWORD", L"1"}}, std::nullopt, true},
        {"BinaryIsATypeError", {{32, L"REG_BINARY", L"433A00"}}, std::nullopt, true},
        {"MultiTextIsATypeError", {{32, L"REG_MULTI_SZ", L"C:\\Games\\0D:\\Games"}}, std::nullopt, true},
        {"ATypeErrorIn32BitViewIsNotPassedOver",
         {{32, L"REG_QWORD", L"1"}, {64, L"REG_SZ", L"D:\\Duskmoor"}},
         std::nullopt,
         true},
    }),
    [](const testing::TestParamInfo<RegistryCase>& param) { return std::string(param.param.name); });

TEST_F(InstallFolderTest, TheTypeErrorNamesTheValue)
{
    ASSERT_NO_FATAL_FAILURE(addToRegistry({32, L"REG_DWORD", L"1"}));
    try {
        discovery::readInstallPath();
        FAIL() << "no error for a DWORD value";
    } catch (const base::RegistryTypeError& e) {
        EXPECT_STREQ(e.what(), "Ung\xc3\xbcltiger Datentyp f\xc3\xbcr 'INSTALL_PATH'");
    }
}

// reg add cannot store a NUL inside a text; reg import can. A .reg file in
// UTF-16 takes hex(1) bytes as they are.
TEST_F(InstallFolderTest, TextEndsAtItsFirstNul)
{
    const fixtures::TempDir dir;
    const std::string file = dir.file("value.reg");
    const std::wstring text = L"\uFEFFWindows Registry Editor Version 5.00\r\n\r\n"
                              L"[HKEY_LOCAL_MACHINE\\Software\\Corvant\\DUSKMOOR]\r\n"
                              L"\"INSTALL_PATH\"=hex(1):43,00,3a,00,5c,00,00,00,58,00,00,00\r\n\r\n";
    {
        std::ofstream out(platform::toPath(file), std::ios::binary);
        for (const wchar_t c : text) {
            out.put(static_cast<char>(c & 0xFF));
            out.put(static_cast<char>(c >> 8));
        }
    }
    ASSERT_EQ(reg(L"import " + quotedArgument(platform::toPath(file).wstring()) + viewSwitch(32)), 0u);
    EXPECT_EQ(discovery::readInstallPath(), "C:\\");
    EXPECT_EQ(discovery::savegameFolder(), "C:\\\\SAVE");
}

} // namespace

#endif // _WIN32
