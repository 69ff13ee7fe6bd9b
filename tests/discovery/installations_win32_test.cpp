// The VirtualStore copies Windows keeps for a 32-bit game without a manifest
// that writes under Program Files: its SAVE folder under
// %LOCALAPPDATA%\VirtualStore and its key under
// HKEY_CURRENT_USER\Software\Classes\VirtualStore\MACHINE. Both are made in
// the test's registry and folders; the tests change HKEY_LOCAL_MACHINE and
// are meant for a throw-away Wine prefix.

#ifdef _WIN32

#include "platform/paths.h"
#include "discovery/installations.h"
#include "tests/fixtures/savegamebuilder.h"

#include <gtest/gtest.h>

#include "platform/win32.h"
#include "tests/discovery/registry_win32.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kMachineKey[] = L"Software\\Corvant\\DUSKMOOR";
constexpr wchar_t kStoreKey[] = L"Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\WOW6432Node\\Corvant\\DUSKMOOR";

using fixtures::RegistryLock;

bool setInstallPath(HKEY root, const wchar_t* keyPath, REGSAM view, const std::wstring& value)
{
    const fixtures::RegistryValue text = fixtures::registryText(value);
    return fixtures::writeRegistry(root, keyPath, view, L"INSTALL_PATH", &text) == ERROR_SUCCESS;
}

void removeKeys()
{
    fixtures::removeRegistryKey(HKEY_LOCAL_MACHINE, L"Software\\Corvant", L"DUSKMOOR");
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\WOW6432Node\\Corvant");
}

void writeSavegame(const fs::path& folder, const char* name, int hoursAgo)
{
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << "savegame";
    fs::last_write_time(folder / name, fs::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
}

std::string text(const fs::path& p)
{
    return platform::fromPath(p);
}

// "C:\a\b" -> "a\b": the path as VirtualStore holds it below its folder.
fs::path withoutDrive(const fs::path& p)
{
    return p.relative_path();
}

class VirtualStoreTest : public testing::Test {
protected:
    void SetUp() override { removeKeys(); }
    void TearDown() override { removeKeys(); }

    discovery::Discovery discover()
    {
        discovery::DiscoveryOptions options;
        options.localAppData = text(m_localAppData);
        return discovery::discoverInstallations(options);
    }

    RegistryLock m_lock;
    fixtures::TempDir m_dir;
    fs::path m_root = platform::toPath(m_dir.path());
    fs::path m_install = m_root / "Program Files (x86)" / "Düstermoor";
    fs::path m_localAppData = m_root / "Local";
    fs::path m_twin = m_localAppData / "VirtualStore" / withoutDrive(m_install) / "SAVE";
};

} // namespace

TEST_F(VirtualStoreTest, TheTwinWithSavegamesIsWhereTheDialogStarts)
{
    writeSavegame(m_install / "SAVE", "SAVE1.sav", 1); // the stale copy, even if newer
    writeSavegame(m_twin, "SAVE1.sav", 5);
    ASSERT_TRUE(setInstallPath(HKEY_LOCAL_MACHINE, kMachineKey, KEY_WOW64_32KEY, m_install.wstring()));

    const discovery::Discovery found = discover();
    ASSERT_EQ(found.installations.size(), 2u);
    EXPECT_EQ(found.installations[0].source, discovery::Source::registry);
    EXPECT_EQ(found.installations[0].label, "Registry");
    EXPECT_EQ(found.installations[0].saveFolder, text(m_install / "SAVE"));
    EXPECT_EQ(found.installations[1].source, discovery::Source::virtualStore);
    EXPECT_EQ(found.installations[1].label, "VirtualStore");
    EXPECT_EQ(platform::toPath(found.installations[1].saveFolder), m_twin);
    ASSERT_EQ(found.installations[1].savegames.size(), 1u);
    EXPECT_EQ(platform::toPath(*discovery::startFolder(found.installations, "")), m_twin);
}

TEST_F(VirtualStoreTest, AnEmptyOrMissingTwinLeavesTheRegistrysFolder)
{
    writeSavegame(m_install / "SAVE", "SAVE1.sav", 1);
    ASSERT_TRUE(setInstallPath(HKEY_LOCAL_MACHINE, kMachineKey, KEY_WOW64_32KEY, m_install.wstring()));
    discovery::Discovery found = discover();
    ASSERT_EQ(found.installations.size(), 1u);
    bool noted = false;
    for (const discovery::PlaceLooked& p : found.looked)
        noted = noted || (p.outcome.find("does not exist") != std::string::npos && p.place == text(m_twin));
    EXPECT_TRUE(noted);
    EXPECT_EQ(discovery::startFolder(found.installations, ""), text(m_install / "SAVE"));

    fs::create_directories(m_twin);
    found = discover();
    ASSERT_EQ(found.installations.size(), 2u);
    EXPECT_EQ(discovery::startFolder(found.installations, ""), text(m_install / "SAVE"));
}

TEST_F(VirtualStoreTest, TheVirtualizedKeyIsFound)
{
    // The game wrote its key itself, without the right to: Windows put it
    // under HKEY_CURRENT_USER, and HKEY_LOCAL_MACHINE has none.
    // No savegame in it: the window's tests, which may run meanwhile and
    // see this key, still start where their own registry says.
    const fs::path other = m_root / "Spiele" / "Duskmoor";
    fs::create_directories(other / "SAVE");
    ASSERT_TRUE(setInstallPath(HKEY_CURRENT_USER, kStoreKey, 0, other.wstring()));

    const discovery::Discovery found = discover();
    ASSERT_EQ(found.installations.size(), 1u);
    EXPECT_EQ(found.installations[0].source, discovery::Source::virtualStore);
    EXPECT_EQ(found.installations[0].label, "Registry (VirtualStore)");
    EXPECT_EQ(found.installations[0].installPath, text(other));
    EXPECT_EQ(found.installations[0].saveFolder, text(other / "SAVE"));
    ASSERT_FALSE(found.looked.empty());
    EXPECT_EQ(found.looked[0].outcome, "the key does not exist");
    EXPECT_EQ(discovery::startFolder(found.installations, ""), text(other / "SAVE"));
}

#endif
