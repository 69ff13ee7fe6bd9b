// The install folder read through the Win32 registry. The values are written
// by the test, in the 32-bit and the 64-bit view, with the types and bytes a
// game's installer may leave, and read back through readInstallPath() and
// savegameFolder(). The tests change HKEY_LOCAL_MACHINE: they are meant for a
// throw-away Wine prefix.

#ifdef _WIN32

#include "base/errors.h"
#include "discovery/installfolder.h"
#include "platform/paths.h"
#include "tests/fixtures/savegamebuilder.h"

#include <gtest/gtest.h>

#include "platform/win32.h"
#include "tests/discovery/registry_win32.h"
#include "tests/fixtures/language.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The path has no WOW6432Node in it, because the view flag given with each write decides whether
// the 32-bit or the 64-bit key is meant.
constexpr wchar_t kKey[] = L"Software\\Corvant\\DUSKMOOR";

using fixtures::RegistryValue;
using fixtures::registryText;

// The bytes go in least significant first, as Windows stores its numbers: number(REG_DWORD, 7, 4)
// gives 07 00 00 00. A size above 8 would shift a 64-bit value by 64 or more, which is undefined.
RegistryValue number(DWORD type, std::uint64_t value, std::size_t size)
{
    RegistryValue v{type, {}};
    for (std::size_t i = 0; i < size; ++i)
        v.bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return v;
}

// What one registry view holds: the key alone, or the key with INSTALL_PATH.
struct Entry {
    // 32 picks the 32-bit view; addToRegistry() takes any other number as the 64-bit one.
    int view;
    // Without a value the key is still created. That differs from a value present with no bytes,
    // as in EmptyBinaryReadsAsEmpty.
    std::optional<RegistryValue> value;
};

// A failed ASSERT leaves only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE;
// otherwise they would go on to read a registry that was not prepared.
void addToRegistry(const Entry& e)
{
    const REGSAM view = e.view == 32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
    ASSERT_EQ(fixtures::writeRegistry(HKEY_LOCAL_MACHINE, kKey, view, L"INSTALL_PATH",
                                      e.value ? &*e.value : nullptr),
              ERROR_SUCCESS)
        << "view " << e.view;
}

// The key is removed before each test as well as after it, so that one left by a run that broke
// off cannot answer in place of the test's own entries.
class InstallFolderTest : public testing::Test {
protected:
    void SetUp() override { fixtures::removeRegistryKey(HKEY_LOCAL_MACHINE, L"Software", L"Corvant"); }
    void TearDown() override { fixtures::removeRegistryKey(HKEY_LOCAL_MACHINE, L"Software", L"Corvant"); }

    // As a member it is made before SetUp() and destroyed after TearDown(), so both removals fall
    // within its life.
    fixtures::RegistryLock m_lock;
};

struct RegistryCase {
    const char* name;
    std::vector<Entry> entries;
    std::optional<std::string> expected; // nothing: the key is not there
    // When true, `expected` is not looked at: both readers must throw.
    bool typeError = false;
};

void PrintTo(const RegistryCase& c, std::ostream* os)
{
    *os << c.name;
}

// GoogleTest makes a new fixture object for each parameter, so every case starts from a registry
// without the key.
class InstallFolderCases : public InstallFolderTest, public testing::WithParamInterface<RegistryCase> {};

TEST_P(InstallFolderCases, ReadsWhatTheRegistryHolds)
{
    const RegistryCase& c = GetParam();
    // A case with no entries writes nothing, which is how NoKeyInEitherView gets its missing key.
    for (const Entry& e : c.entries)
        ASSERT_NO_FATAL_FAILURE(addToRegistry(e));

    // savegameFolder() has to let the error through as well, and not answer as if there were no
    // key.
    if (c.typeError) {
        EXPECT_THROW(discovery::readInstallPath(), base::RegistryTypeError);
        EXPECT_THROW(discovery::savegameFolder(), base::RegistryTypeError);
        return;
    }
    // Comparing the optionals keeps two outcomes apart: nothing when no key is there, and an empty
    // text when the key is there without a usable path.
    EXPECT_EQ(discovery::readInstallPath(), c.expected);
    const std::optional<std::string> folder = c.expected ? std::optional(*c.expected + "\\SAVE") : std::nullopt;
    EXPECT_EQ(discovery::savegameFolder(), folder);
}

// The case names become parts of test names, so they must be unique and hold only letters and
// digits. The multi-string is built with its length, 18 (two paths of 8 characters, each with its
// NUL), since without it the text would end at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Registry, InstallFolderCases,
    testing::ValuesIn(std::vector<RegistryCase>{
        {"NoKeyInEitherView", {}, std::nullopt},
        {"KeyWithoutTheValue", {{32, std::nullopt}}, ""},
        {"TextIn32BitView", {{32, registryText(L"C:\\Games\\Duskmoor")}}, "C:\\Games\\Duskmoor"},
        {"Only64BitViewHasTheKey", {{64, registryText(L"D:\\Duskmoor")}}, "D:\\Duskmoor"},
        {"The32BitViewComesFirst",
         {{32, registryText(L"C:\\Games\\Duskmoor")}, {64, registryText(L"D:\\Duskmoor")}},
         "C:\\Games\\Duskmoor"},
        // The first key that opens answers, even without the value.
        {"The32BitKeyWithoutValueStillComesFirst", {{32, std::nullopt}, {64, registryText(L"D:\\Duskmoor")}}, ""},
        {"ATypeErrorIn64BitViewIsNeverSeen",
         {{32, registryText(L"C:\\Games\\Duskmoor")}, {64, number(REG_DWORD, 7, 4)}},
         "C:\\Games\\Duskmoor"},
        {"EmptyText", {{32, registryText(L"")}}, ""},
        {"ExpandableTextIsNotExpanded",
         {{32, registryText(L"%ProgramFiles%\\Duskmoor", REG_EXPAND_SZ)}},
         "%ProgramFiles%\\Duskmoor"},
        {"NonAsciiFolderComesAsUtf8",
         {{32, registryText(L"C:\\Spiele\\D\u00fcstermoor \u03a9 \u30bb\u30fc\u30d6 \U0001F3B2")}},
         "C:\\Spiele\\D\xc3\xbcstermoor \xce\xa9 \xe3\x82\xbb\xe3\x83\xbc\xe3\x83\x96 \xf0\x9f\x8e\xb2"},
        {"TrailingBackslashIsKept", {{32, registryText(L"C:\\Games\\")}}, "C:\\Games\\"},
        {"SpacesAndQuotesAreKept", {{32, registryText(L" \"C:\\Games\" ")}}, " \"C:\\Games\" "},
        {"EmptyBinaryReadsAsEmpty", {{32, RegistryValue{REG_BINARY, {}}}}, ""},
        {"DwordIsATypeError", {{32, number(REG_DWORD, 1, 4)}}, std::nullopt, true},
        {"BinaryIsATypeError", {{32, RegistryValue{REG_BINARY, {0x43, 0x3A, 0x00}}}}, std::nullopt, true},
        {"MultiTextIsATypeError",
         {{32, registryText(std::wstring(L"C:\\Games\0D:\\Games\0", 18), REG_MULTI_SZ)}},
         std::nullopt,
         true},
        {"ATypeErrorIn32BitViewIsNotPassedOver",
         {{32, number(REG_QWORD, 1, 8)}, {64, registryText(L"D:\\Duskmoor")}},
         std::nullopt,
         true},
    }),
    [](const testing::TestParamInfo<RegistryCase>& param) { return std::string(param.param.name); });

// The message depends on the language in use, so the language is set for the length of the test
// before the text is compared.
TEST_F(InstallFolderTest, TheTypeErrorNamesTheValue)
{
    // The game's own German text, exact under German.
    const fixtures::ScopedLanguage german(base::Language::German);
    ASSERT_NO_FATAL_FAILURE(addToRegistry({32, number(REG_DWORD, 1, 4)}));
    try {
        discovery::readInstallPath();
        // Reached only when the read returns; an exception of another type is not caught below and
        // fails the test through GoogleTest.
        FAIL() << "no error for a DWORD value";
    } catch (const base::RegistryTypeError& e) {
        // The "ü" is spelled as its two UTF-8 bytes, so the comparison does not depend on the
        // character set the compiler uses for literals.
        EXPECT_STREQ(e.what(), "Ung\xc3\xbcltiger Datentyp f\xc3\xbcr 'INSTALL_PATH'");
    }
}

// A text with a NUL inside it ends there, as the game reads it.
TEST_F(InstallFolderTest, TextEndsAtItsFirstNul)
{
    // The length 5 counts C, the colon, the backslash, the NUL and the X; without it the X would
    // never reach the registry.
    ASSERT_NO_FATAL_FAILURE(addToRegistry({32, registryText(std::wstring(L"C:\\\0X", 5))}));
    EXPECT_EQ(discovery::readInstallPath(), "C:\\");
    // The path already ends in a backslash and the join adds its own, hence two before SAVE.
    EXPECT_EQ(discovery::savegameFolder(), "C:\\\\SAVE");
}

} // namespace

#endif // _WIN32
