// duskmoor-save where, run as a player would on a home folder laid out as
// Steam and Wine lay theirs out.

#ifndef _WIN32

#include "platform/paths.h"
#include "tests/fixtures/demo.h"
#include "tests/fixtures/process.h"
#include "tests/fixtures/savegamebuilder.h"
#include "tests/fixtures/wineprefix.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as the program wrote them. A file that cannot be opened gives an
// empty string, so the text checks that follow fail instead of this function.
std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Gives the prefix a registry key and an empty SAVE folder. With no savegame added, the
// installation is still listed, with an empty savegame list.
void makePrefix(const fs::path& prefix)
{
    const fixtures::WinePrefix wine(prefix);
    wine.folder("drive_c/Spiele/Düstermoor/SAVE");
    // Wine writes a letter beyond ASCII as its code.
    wine.writeRegistry(fixtures::gameKey32(R"("INSTALL_PATH"="C:\\Spiele\\D\xfcstermoor")"));
}

class WhereTest : public ::testing::Test {
protected:
    struct Outcome {
        int code = -1;
        std::string out;
    };

    // An empty option starts the program with "where" alone. Standard output and standard error go
    // to the same file, so messages of either kind can be searched in out, and the JSON test needs
    // both together to parse as one document.
    Outcome run(const std::string& option)
    {
        // Unset and empty both fall back to the current folder.
        const char* bin = std::getenv("DUSKMOOR_BIN");
        fixtures::Program where;
        where.path = std::string(bin != nullptr && *bin != '\0' ? bin : ".") + "/duskmoor-save";
        where.args = {"where"};
        if (!option.empty())
            where.args.push_back(option);
        where.env = {{"HOME", platform::fromPath(home)}, {"WINEPREFIX", ""}};
        where.out = where.err = dir.file("out.txt");
        const fixtures::Ran ran = fixtures::runProgram(where);
        // ASSERT_TRUE would not compile here, since its bare return needs a void function. After a
        // failed start the outcome is still returned.
        EXPECT_TRUE(ran.started) << ran.failure;
        return {ran.code, slurp(where.out)};
    }

    fixtures::TempDir dir;
    // Built from dir, so dir must stay declared above it. The path is only named here; creating
    // the folder is left to the test.
    fs::path home = platform::toPath(dir.path()) / "home";
};

} // namespace

TEST_F(WhereTest, NothingFoundSaysWhereItLooked)
{
    fs::create_directories(home);
    Outcome r = run("");
    // Finding nothing counts as an answer, not an error, so the exit code stays 0.
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("No installation of Duskmoor found. Looked in the Wine prefix"), std::string::npos) << r.out;
    r = run("-v");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("~/.wine (Wine (~/.wine)): does not exist"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("~/.PlayOnLinux/wineprefix: does not exist"), std::string::npos) << r.out;
}

TEST_F(WhereTest, ListsEachInstallationWithItsSavegamesNewestFirst)
{
    makePrefix(home / ".wine");
    const fs::path steamPrefix = home / ".local/share/Steam/steamapps/compatdata/1234/pfx";
    makePrefix(steamPrefix);
    const fs::path save = steamPrefix / "drive_c/Spiele/Düstermoor/SAVE";
    fixtures::demoSavegame().write(platform::fromPath(save / "SAVE1.sav"));
    fixtures::SavegameBuilder().title("Am Nebelsee").playerName("Wren").write(platform::fromPath(save / "SAVE2.sav"));
    // SAVE2.sav keeps the present time, SAVE1.sav goes back two hours and SAVE3.sav five. The
    // expected order 2, 1, 3 therefore differs from the order by name.
    fs::last_write_time(save / "SAVE1.sav", fs::file_time_type::clock::now() - std::chrono::hours(2));
    // The unnamed stream closes at the end of this statement, so no later flush can undo the time
    // set next.
    std::ofstream(save / "SAVE3.sav") << "not a savegame";
    fs::last_write_time(save / "SAVE3.sav", fs::file_time_type::clock::now() - std::chrono::hours(5));

    const Outcome r = run("--json");
    ASSERT_EQ(r.code, 0) << r.out;
    const auto j = nlohmann::json::parse(r.out);
    // Asserted, not expected, because the elements are taken by index below.
    ASSERT_EQ(j["installations"].size(), 2u);
    const auto& wine = j["installations"][0];
    EXPECT_EQ(wine["source"], "registry");
    EXPECT_EQ(wine["label"], "Wine (~/.wine)");
    EXPECT_EQ(wine["savegames"].size(), 0u);
    const auto& steam = j["installations"][1];
    EXPECT_EQ(steam["source"], "steam");
    EXPECT_EQ(steam["label"], "Steam 1234");
    EXPECT_EQ(steam["installPath"], "C:\\Spiele\\Düstermoor");
    // The program reports resolved paths, so the expected ones are made canonical too. Otherwise a
    // temporary folder reached through a link would not match.
    EXPECT_EQ(steam["prefix"], platform::fromPath(fs::canonical(steamPrefix)));
    EXPECT_EQ(steam["saveFolder"], platform::fromPath(fs::canonical(save)));
    ASSERT_EQ(steam["savegames"].size(), 3u);
    EXPECT_EQ(steam["savegames"][0]["name"], "SAVE2.sav");
    EXPECT_EQ(steam["savegames"][0]["title"], "Am Nebelsee");
    EXPECT_EQ(steam["savegames"][0]["playerName"], "Wren");
    EXPECT_EQ(steam["savegames"][1]["name"], "SAVE1.sav");
    EXPECT_EQ(steam["savegames"][1]["title"], "Im Moor bei Graufurt, Tag 31");
    EXPECT_EQ(steam["savegames"][1]["playerName"], "Kestrel");
    EXPECT_EQ(steam["savegames"][1]["size"], fs::file_size(save / "SAVE1.sav"));
    EXPECT_EQ(steam["savegames"][2]["name"], "SAVE3.sav");
    // A file that cannot be read stays in the list, with an error where the others have a title.
    EXPECT_TRUE(steam["savegames"][2].contains("error"));
    bool notedSteam = false;
    for (const auto& place : j["looked"])
        notedSteam = notedSteam || (place["found"] == true && place["place"].get<std::string>().find("(Steam 1234)") != std::string::npos);
    EXPECT_TRUE(notedSteam);

    const Outcome text = run("");
    ASSERT_EQ(text.code, 0);
    EXPECT_NE(text.out.find("Steam 1234\n  prefix   "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("SAVE2.sav  Am Nebelsee - Wren"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("SAVE3.sav  cannot be read: "), std::string::npos) << text.out;
    EXPECT_LT(text.out.find("SAVE2.sav"), text.out.find("SAVE1.sav"));
}

#endif
