// The game's install folder read from a Wine prefix's registry file, and the
// savegame folder the open dialog starts in.

#ifndef _WIN32

#include "base/errors.h"
#include "platform/paths.h"
#include "discovery/installfolder.h"
#include "tests/fixtures/language.h"
#include "tests/fixtures/savegamebuilder.h"
#include "tests/fixtures/wineprefix.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

using fixtures::gameKey32;
using fixtures::gameKey64;

// A prefix with drives C: and D: and a few folders, and the keys `registry`
// in its system.reg (none when null).
void makePrefix(const fs::path& prefix, const std::optional<std::string>& registry)
{
    fixtures::WinePrefix wine(prefix);
    wine.drive('d');
    // The spellings matter to the cases: "save" is in lower case to be found from an upper-case
    // path, and drive_d/Duskmoor has no SAVE folder, so a result there names a folder that does
    // not exist.
    for (const char* folder : {"drive_c/Games/Duskmoor/SAVE", "drive_c/Spiele/Moor/save", "drive_d/Duskmoor"})
        wine.folder(folder);
    if (registry)
        wine.writeRegistry(*registry);
}


// One environment variable set (or removed) for the life of the object.
class ScopedEnv {
public:
    // The name is kept as a pointer and used again in the destructor, so it must outlive the
    // object; the tests pass literals.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied at once, because setenv() and unsetenv() may invalidate the text
        // getenv() points to.
        if (const char* old = std::getenv(name))
            m_old = old;
        // setenv() copies the value, so a temporary string's c_str() is good enough for the caller
        // to pass. Null removes the variable, while an empty text would set it to nothing.
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // A copy would put the old value back a second time, possibly over one set since.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    // A variable that was set but empty comes back as empty, since m_old then holds an empty text;
    // one that was not set is removed again.
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// With typeError set, installPath and folder are not compared, and both readers must throw.
struct RegistryCase {
    const char* name;
    std::optional<std::string> registry;    // none: no system.reg
    // An empty text is not the same as none: it means a key was found, but with no path in it.
    std::optional<std::string> installPath; // none: no key
    // Written as the folders are spelled on disk, with forward slashes, whatever the spelling in
    // the registry.
    std::optional<std::string> folder;      // below the prefix
    bool typeError;
};

constexpr std::nullopt_t kNone = std::nullopt;

} // namespace

TEST(WineInstallFolder, RegistryRules)
{
    // The raw string keeps the doubled backslashes that the registry file needs as escapes; the
    // reader has to turn C:\\Games into C:\Games.
    const std::string games = R"("INSTALL_PATH"="C:\\Games\\Duskmoor")";
    // The install path comes back as the registry spells it, while the folder takes the spelling
    // on disk: c:\games\duskmoor leads to drive_c/Games/Duskmoor/SAVE. A path without a drive is
    // taken on C:, so an empty one gives drive_c/SAVE. The hex text holds two bytes per character,
    // low byte first: 44,00,3a,00,5c,00 is D:\.
    const RegistryCase cases[] = {
        {"no registry file", kNone, kNone, kNone, false},
        {"no key", std::string("[Software\\\\Corvant\\\\OTHER] 1\n" + games), kNone, kNone, false},
        {"32-bit view", gameKey32(games), R"(C:\Games\Duskmoor)", "drive_c/Games/Duskmoor/SAVE", false},
        {"64-bit view", gameKey64(games), R"(C:\Games\Duskmoor)", "drive_c/Games/Duskmoor/SAVE", false},
        {"32-bit view before 64-bit", gameKey64(R"("INSTALL_PATH"="D:\\Duskmoor")") + gameKey32(games), R"(C:\Games\Duskmoor)", "drive_c/Games/Duskmoor/SAVE", false},
        {"32-bit key without the value", gameKey32(R"("Version"="1.0")") + gameKey64(games), "", "drive_c/SAVE", false},
        {"key with subkeys only", std::string("[Software\\\\Corvant\\\\DUSKMOOR\\\\Patches] 1\n\"a\"=\"b\"\n"), "", "drive_c/SAVE", false},
        {"names ignore case", std::string("[SOFTWARE\\\\wow6432node\\\\corvant\\\\Duskmoor] 1\n"
                                                  R"("Install_Path"="c:\\games\\duskmoor")"), R"(c:\games\duskmoor)", "drive_c/Games/Duskmoor/SAVE", false},
        {"folders matched ignoring case", gameKey32(R"("INSTALL_PATH"="C:\\SPIELE\\MOOR")"), R"(C:\SPIELE\MOOR)", "drive_c/Spiele/Moor/save", false},
        {"other drive", gameKey32(R"("INSTALL_PATH"="D:\\Duskmoor")"), R"(D:\Duskmoor)", "drive_d/Duskmoor/SAVE", false},
        {"trailing backslash", gameKey32(R"("INSTALL_PATH"="C:\\Games\\")"), R"(C:\Games\)", "drive_c/Games/SAVE", false},
        {"empty text", gameKey32(R"("INSTALL_PATH"="")"), "", "drive_c/SAVE", false},
        {"escapes, up to the first NUL", gameKey32(R"("INSTALL_PATH"="C:\\D\xfcster\"Moor\"\0C:\\Other")"), "C:\\Düster\"Moor\"", "drive_c/Düster\"Moor\"/SAVE", false},
        {"expandable text taken literally", gameKey32(R"("INSTALL_PATH"=str(2):"%ProgramFiles%\\Duskmoor")"), R"(%ProgramFiles%\Duskmoor)", "drive_c/%ProgramFiles%/Duskmoor/SAVE", false},
        {"text stored as hex", gameKey32("\"INSTALL_PATH\"=hex(2):44,00,3a,00,5c,00,\\\n"
                                                 "  44,00,75,00,73,00,6b,00,6d,00,6f,00,6f,00,72,00,00,00"), R"(D:\Duskmoor)", "drive_d/Duskmoor/SAVE", false},
        {"empty binary", gameKey32(R"("INSTALL_PATH"=hex:)"), "", "drive_c/SAVE", false},
        {"dword", gameKey32(R"("INSTALL_PATH"=dword:00000001)"), kNone, kNone, true},
        {"binary", gameKey32(R"("INSTALL_PATH"=hex:43,3a)"), kNone, kNone, true},
        {"multi-string", gameKey32(R"("INSTALL_PATH"=str(7):"C:\\Games\0")"), kNone, kNone, true},
        // Wine writes a string of any type as quoted text when it ends in a NUL:
        // even an empty one holds that NUL, so it is no empty value.
        {"empty multi-string", gameKey32(R"("INSTALL_PATH"=str(7):"")"), kNone, kNone, true},
        {"empty expandable text", gameKey32(R"("INSTALL_PATH"=str(2):"")"), "", "drive_c/SAVE", false},
    };
    for (const RegistryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own prefix, so no system.reg is carried over from the case before.
        // Declared ahead of winePrefix, the folder outlives the setting that points to it.
        fixtures::TempDir dir;
        const fs::path prefix = platform::toPath(dir.path()) / "prefix";
        makePrefix(prefix, c.registry);
        const ScopedEnv winePrefix("WINEPREFIX", platform::fromPath(prefix).c_str());

        if (c.typeError) {
            // The game's own German text, under German.
            const fixtures::ScopedLanguage german(base::Language::German);
            // Both functions have the same type, which lets one list hold them; each must report
            // the error itself.
            for (const auto& read : {discovery::readInstallPath, discovery::savegameFolder}) {
                try {
                    read();
                    // ADD_FAILURE does not return, so the second reader is still tried when the
                    // first gives no error.
                    ADD_FAILURE() << "no error";
                } catch (const base::RegistryTypeError& e) {
                    EXPECT_STREQ(e.what(), "Ungültiger Datentyp für 'INSTALL_PATH'");
                }
            }
            continue;
        }
        EXPECT_EQ(discovery::readInstallPath(), c.installPath);
        const std::optional<std::string> found = discovery::savegameFolder();
        // This has to stop the test on a mismatch, because c.folder is dereferenced below whenever
        // a folder was found.
        ASSERT_EQ(found.has_value(), c.folder.has_value());
        if (found) {
            // weakly_canonical() resolves links in the part that exists and accepts a missing end.
            // canonical() would fail for cases such as drive_d/Duskmoor/SAVE, which makePrefix()
            // does not create.
            const fs::path expected = fs::weakly_canonical(prefix / platform::toPath(*c.folder));
            EXPECT_EQ(*found, platform::fromPath(expected));
        }
    }
}

// Without WINEPREFIX the prefix is ~/.wine.
TEST(WineInstallFolder, PrefixFromHome)
{
    fixtures::TempDir dir;
    const fs::path home = platform::toPath(dir.path());
    makePrefix(home / ".wine", gameKey32(R"("INSTALL_PATH"="C:\\Games\\Duskmoor")"));
    const ScopedEnv homeEnv("HOME", dir.path().c_str());
    // A WINEPREFIX from the tester's own environment has to go, or the prefix under HOME would not
    // be the one read.
    const ScopedEnv winePrefix("WINEPREFIX", nullptr);
    const std::optional<std::string> found = discovery::savegameFolder();
    ASSERT_TRUE(found.has_value());
    // canonical() can be used here, since makePrefix() creates this very folder.
    EXPECT_EQ(*found, platform::fromPath(fs::canonical(home / ".wine/drive_c/Games/Duskmoor/SAVE")));
}

#endif
