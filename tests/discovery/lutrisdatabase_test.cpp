// Lutris's names for its games, from its own database.

#include "discovery/installations.h"
#include "discovery/launcherfiles.h"
#include "discovery/lutrisdatabase.h"
#include "platform/paths.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/process.h"
#include "tests/fixtures/skip.h"
#include "tests/fixtures/wineprefix.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32

#ifndef DUSKMOOR_PYTHON3
#define DUSKMOOR_PYTHON3 "python3"
#endif

namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Lutris's database at `file`, written by Python's sqlite3; `rows` as JSON.
void writeDatabase(const fs::path& file, const std::string& rows)
{
    const char* source = std::getenv("DUSKMOOR_SOURCE");
    ASSERT_NE(source, nullptr);
    fs::create_directories(file.parent_path());
    const fixtures::Ran wrote = fixtures::runProgram(
        {.path = DUSKMOOR_PYTHON3,
         .args = {std::string(source) + "/tests/discovery/lutris-database.py", platform::fromPath(file), rows}});
    ASSERT_EQ(wrote.code, 0) << wrote.failure;
}

// A Lutris game: its YAML file, as Lutris names it, and its prefix.
void lutrisGame(const fs::path& home, const std::string& stem, const std::string& prefix, const std::string& yamlName)
{
    write(home / ".config/lutris/games" / (stem + ".yml"),
          "game:\n  prefix: " + platform::fromPath(home / prefix) + "\nname: " + yamlName + "\nrunner: wine\n");
    const fixtures::WinePrefix wine(home / prefix);
    wine.folder("drive_c/Games/Duskmoor/SAVE");
    wine.writeInstallPath(R"(C:\Games\Duskmoor)");
}

std::vector<std::string> labels(const fs::path& home, std::string* looked = nullptr)
{
    discovery::DiscoveryOptions options;
    options.home = platform::fromPath(home);
    options.currentPrefix = platform::fromPath(home / ".wine");
    options.cacheFile = "";
    const discovery::Discovery found = discovery::discoverInstallations(options);
    std::vector<std::string> out;
    for (const discovery::Installation& inst : found.installations)
        out.push_back(inst.label);
    if (looked != nullptr)
        for (const discovery::PlaceLooked& p : found.looked)
            *looked += p.place + ": " + p.outcome + "\n";
    return out;
}

} // namespace

// The sidebar names a Lutris game as Lutris does: by the name in its
// database, cleaned as every name; a game the database does not hold by its
// file's name. The database is left as it was: no lock, no journal.
TEST(LutrisDatabase, NamesGamesAsLutrisDoes)
{
    fixtures::TempDir dir;
    const fs::path home = platform::toPath(dir.path());
    lutrisGame(home, "duskmoor-gog-1702800000", "Games/gog", "Duskmoor");
    lutrisGame(home, "duskmoor-1702800001", "Games/plain", "Duskmoor Plain");
    lutrisGame(home, "duskmoor-steam-1702800002", "Games/steam", "Duskmoor Steam");
    if (fixtures::runProgram({.path = DUSKMOOR_PYTHON3, .args = {"-c", "import sqlite3"}}).code != 0) {
        DUSKMOOR_SKIP("python3 with its sqlite3 module is not installed");
    }
    const fs::path db = home / ".local/share/lutris/pga.db";
    writeDatabase(db, R"json([{"name": "Mein Düstermoor (GOG)", "slug": "duskmoor-gog", "configpath": "duskmoor-gog-1702800000"},
                          {"name": "\u202eexe.txt\nsecond line", "slug": "duskmoor", "configpath": "duskmoor-1702800001"},
                          {"name": "Another game", "slug": "other", "configpath": "other-1"}])json");
    if (::testing::Test::HasFatalFailure())
        return;
    const std::string before = fixtures::readText(platform::fromPath(db));
    const fs::file_time_type time = fs::last_write_time(db);

    // In the order of the files' names.
    EXPECT_EQ(labels(home), (std::vector<std::string>{"Lutris: exe.txt second line", "Lutris: Mein Düstermoor (GOG)",
                                                      "Lutris: Duskmoor Steam"}));
    EXPECT_EQ(fixtures::readText(platform::fromPath(db)), before);
    EXPECT_EQ(fs::last_write_time(db), time);
    for (const char* beside : {"pga.db-journal", "pga.db-wal", "pga.db-shm"})
        EXPECT_FALSE(fs::exists(db.parent_path() / beside)) << beside;

    const std::vector<discovery::LutrisGame> games = discovery::readLutrisDatabase(platform::fromPath(db));
    ASSERT_EQ(games.size(), 3u);
    EXPECT_EQ(games[0].slug, "duskmoor-gog");
    EXPECT_EQ(games[0].runner, "wine");
}

// A database that cannot be read is named with SQLite's words after ours,
// and the games' files name them.
TEST(LutrisDatabase, UnreadableDatabaseFallsBackToTheFiles)
{
    const struct {
        const char* name;
        std::string bytes;
        const char* note;
    } cases[] = {
        {"not a database", std::string(4096, 'x'), "pga.db: cannot be read: cannot be read as Lutris's database (SQLite: file is not a database)"},
        {"no table games", "", "pga.db: cannot be read: cannot be read as Lutris's database (SQLite: no such table: games)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::TempDir dir;
        const fs::path home = platform::toPath(dir.path());
        lutrisGame(home, "duskmoor-gog-1702800000", "Games/gog", "Duskmoor");
        write(home / ".local/share/lutris/pga.db", c.bytes);
        std::string looked;
        EXPECT_EQ(labels(home, &looked), std::vector<std::string>{"Lutris: Duskmoor"});
        EXPECT_NE(looked.find(c.note), std::string::npos) << looked;
    }
}

#endif
