// Runs the duskmoor-save program as a player would.

#include "tests/fixtures/demo.h"
#include "tests/fixtures/language.h"
#include "duskmoor/version.h"
#include "tests/savegame/session.h"

#include "savegame/backup.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/paths.h"
#include "tests/fixtures/process.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using fixtures::Bytes;
using fixtures::SavegameBuilder;

namespace {

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class CliTest : public ::testing::Test {
protected:
    Outcome run(const std::vector<std::string>& args)
    {
        const std::string bin = env("DUSKMOOR_BIN").empty() ? "." : env("DUSKMOOR_BIN");
        const std::string out = dir.file("stdout.txt");
        const std::string err = dir.file("stderr.txt");
        Outcome r;
        fixtures::Program save;
#ifdef _WIN32
        save.path = platform::fromPath(std::filesystem::absolute(platform::toPath(bin) / "duskmoor-save.exe"));
#else
        save.path = bin + "/duskmoor-save";
#endif
        save.args = args;
        save.out = out;
        save.err = err;
        const fixtures::Ran ran = fixtures::runProgram(save);
        if (!ran.started) {
            ADD_FAILURE() << "duskmoor-save did not start: " << ran.failure;
            return r;
        }
        r.code = ran.code;
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }

    fixtures::TempDir dir;
    SavegameBuilder demo = fixtures::demoSavegame();
    std::string copy = dir.file("SAVE0.sav");
    // English unless a test says otherwise, whatever the machine's language.
    fixtures::ScopedLanguage language{base::Language::English};
#ifdef _WIN32
    // Output to a file follows the console's code page where there is a
    // console: UTF-8 for the tests unless one says otherwise, and the
    // console's own put back after it.
    UINT m_consoleCodePage = ::GetConsoleOutputCP();
    void SetUp() override
    {
        demo.write(copy);
        if (m_consoleCodePage != 0)
            ::SetConsoleOutputCP(CP_UTF8);
    }
    void TearDown() override
    {
        if (m_consoleCodePage != 0)
            ::SetConsoleOutputCP(m_consoleCodePage);
    }
#else
    void SetUp() override { demo.write(copy); }
#endif
};

TEST_F(CliTest, BundledDemoIsTheBuildersDemo)
{
    EXPECT_EQ(fixtures::readFile(env("DUSKMOOR_SOURCE") + "/examples/demo.sav"), demo.build());
}

TEST_F(CliTest, ShowJsonDescribesTheLoadedSavegame)
{
    const Outcome r = run({"show", copy, "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["file"], copy);
    EXPECT_EQ(j["size"], demo.build().size());
    EXPECT_EQ(j["title"], "Im Moor bei Graufurt, Tag 31");
    EXPECT_EQ(j["playerName"], "Kestrel");
    EXPECT_EQ(j["playerSlot"], 2);
    EXPECT_EQ(j["playerNamePos"], demo.positionOf(2));
    ASSERT_EQ(j["positions"].size(), 6u);
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(j["positions"][static_cast<std::size_t>(k - 1)], demo.positionOf(k));
    EXPECT_EQ(j["fields"].size(), 74u);
    EXPECT_EQ(j["fields"]["Fighter.EP"], 412);
    EXPECT_EQ(j["fields"]["Venka.COMAX"], 47);
    EXPECT_EQ(j["fields"]["Monk.DAYS"], 3);
    EXPECT_EQ(j["minimums"]["Monk.ST"], demo.strengthOf(3));
    EXPECT_EQ(j["minimums"].size(), 4u);
    EXPECT_EQ(j["warnings"], nlohmann::json::array()); // a savegame as the game writes it
}

TEST_F(CliTest, ShowPrintsATable)
{
    const Outcome r = run({"show", copy});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Im Moor bei Graufurt, Tag 31"), std::string::npos);
    EXPECT_NE(r.out.find("Kestrel, playing the Thief"), std::string::npos);
    EXPECT_NE(r.out.find("CO     Constitution               74      55"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("COMAX  Maximum constitution       96      70"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

// A console is 80 columns wide: the table keeps within them in both
// languages, with the widest value every field takes.
TEST_F(CliTest, ShowKeepsWithinEightyColumns)
{
    std::vector<std::string> widest = {"edit", copy, "--dry-run"};
    for (int k = 1; k <= 6; ++k) {
        for (const char* name : {"CO", "COMAX"})
            widest.push_back(name + std::to_string(k) + "=9999");
    }
    for (const base::Language each : {base::Language::English, base::Language::German}) {
        const fixtures::ScopedLanguage inLanguage(each);
        for (const auto& args : {std::vector<std::string>{"show", copy}, widest}) {
            const Outcome r = run(args);
            ASSERT_EQ(r.code, 0) << r.err;
            std::istringstream lines(r.out);
            int rows = 0;
            for (std::string line; std::getline(lines, line);) {
                if (line.find(copy) != std::string::npos)
                    continue; // the file's name is as long as it is
                std::erase(line, '\r');
                std::size_t letters = 0;
                for (const char c : line)
                    letters += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
                EXPECT_LE(letters, 80u) << line;
                ++rows;
            }
            EXPECT_GE(rows, 18) << r.out;
            if (args.size() > 2) {
                EXPECT_NE(r.out.find("9999    9999    9999    9999    9999    9999"), std::string::npos) << r.out;
            }
        }
    }
}

// The demo cut to its first 4000 bytes loads (the Thief then shows the
// Fighter's values): show says so on standard error and in its JSON, and
// still shows what it loaded.
TEST_F(CliTest, ShowNamesWhatIsWrongWithADamagedSavegame)
{
    Bytes cut = demo.build();
    cut.resize(4000);
    fixtures::writeFile(copy, cut);
    const std::string thief = "Thief: the file holds no record of its own, so it shows the Fighter's";
    const std::string fighter = "Fighter: its record at offset " + std::to_string(demo.positionOf(1))
                                + " runs past the end of the file (4000 bytes)";

    const Outcome table = run({"show", copy});
    EXPECT_EQ(table.code, 0);
    EXPECT_NE(table.out.find("Kestrel, playing the Mage"), std::string::npos) << table.out;
    for (const std::string& said : {thief, fighter})
        EXPECT_NE(table.err.find("duskmoor-save: warning: '" + copy + "': " + said), std::string::npos) << table.err;

    const Outcome json = run({"show", copy, "--json"});
    EXPECT_EQ(json.code, 0);
    const auto j = nlohmann::json::parse(json.out);
    ASSERT_EQ(j["warnings"].size(), 12u) << j["warnings"];
    EXPECT_EQ(j["warnings"][0]["character"], "Fighter");
    EXPECT_EQ(j["warnings"][1]["character"], "Thief");
    EXPECT_EQ(j["warnings"][1]["text"].get<std::string>().rfind(thief, 0), 0u);
    EXPECT_EQ(j["warnings"][8]["text"], "Mage: AT 237, the game's limit is 20");
    EXPECT_EQ(j["warnings"][8]["field"], "Mage.AT");
    EXPECT_NE(json.err.find(thief), std::string::npos);
    EXPECT_EQ(fixtures::readFile(copy), cut); // nothing corrected
}

TEST_F(CliTest, AValuePastTheGamesLimitIsNamedWithItsField)
{
    demo.stat(4, sheet::StatCode::AT, 237).write(copy);
    const Outcome r = run({"show", copy, "--json"});
    EXPECT_EQ(r.code, 0);
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j["warnings"].size(), 1u);
    EXPECT_EQ(j["warnings"][0]["character"], "Mage");
    EXPECT_EQ(j["warnings"][0]["field"], "Mage.AT");
    EXPECT_EQ(j["warnings"][0]["value"], 237);
    EXPECT_EQ(j["warnings"][0]["text"], "Mage: AT 237, the game's limit is 20");
    EXPECT_EQ(j["fields"]["Mage.AT"], 237); // shown as loaded
}

TEST_F(CliTest, RaisingTheMonksStrengthGrowsTheFileWhereItsRunEnds)
{
    const int monk = demo.strengthOf(3) + 2;
    const Outcome r = run({"edit", copy, "ST3=" + std::to_string(monk)});
    ASSERT_EQ(r.code, 0) << r.err;
    const Bytes original = demo.build();
    const auto p = static_cast<std::size_t>(demo.positionOf(3));
    EXPECT_EQ(fixtures::readFile(copy),
              testing_support::expectedFile(original, {{p + 79, monk}, {p + 1091, 3 * monk}},
                                            {{static_cast<std::size_t>(demo.insertionPoint(3)), 54}}));
    const auto backups = savegame::listBackups(copy);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(fixtures::readFile(backups[0]), original);
    EXPECT_NE(r.out.find(backups[0]), std::string::npos);

    const Outcome shown = run({"show", copy, "--json"});
    const auto j = nlohmann::json::parse(shown.out);
    EXPECT_EQ(j["fields"]["Monk.ST"], monk);
    EXPECT_EQ(j["minimums"]["Monk.ST"], monk);
    EXPECT_EQ(j["size"], original.size() + 54);
}

TEST_F(CliTest, EditsAreTypedAndLeftThenRestThenSave)
{
    const Outcome r = run({"edit", copy, "EP1=-5", "ST2=30", "CO5=1", "days5=21", "--rest", "5", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["fields"]["Fighter.EP"], 0);  // below its minimum
    EXPECT_EQ(j["fields"]["Thief.ST"], 23); // above its maximum
    EXPECT_EQ(j["fields"]["Hadro.CO"], 52); // rested to its maximum
    const auto growth = static_cast<std::size_t>(27 * (23 - demo.strengthOf(2)));
    EXPECT_EQ(j["size"], demo.build().size() + growth);
    EXPECT_TRUE(j["backup"].is_string());
    const Bytes file = fixtures::readFile(copy);
    const auto hadro = static_cast<std::size_t>(demo.positionOf(5)) + growth;
    EXPECT_EQ(file[hadro + 55], 0x34);
    EXPECT_EQ(file[hadro + 56], 0x08);
}

// A value the field brings within its limits is said, in the window's words,
// and an edit that changes nothing writes nothing and says so.
TEST_F(CliTest, ValuesBroughtWithinLimitsAreSaidAndNoChangeWritesNothing)
{
    const std::string monk = std::to_string(demo.strengthOf(3));
    Outcome r = run({"edit", copy, "ST3=5", "AT1=99", "GC2=500", "EP1=1000", "CO5=0000042", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("Monk ST 5 \u2192 " + monk + ": never below the Strength in the savegame"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Fighter AT 99 \u2192 20: the most it takes is 20"), std::string::npos) << r.err;
    // More digits than the field shows: a value past its limit like any other.
    EXPECT_NE(r.err.find("Fighter EP 1000 \u2192 999: the most it takes is 999"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("GC"), std::string::npos) << "a value within its limits is not mentioned: " << r.err;
    EXPECT_EQ(r.err.find("CO"), std::string::npos) << "leading zeros change no value: " << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["fields"]["Fighter.EP"], 999);
    EXPECT_EQ(j["fields"]["Hadro.CO"], 42);

    const Bytes saved = fixtures::readFile(copy);
    const std::size_t backups = savegame::listBackups(copy).size();
    // No edit given, values as they were, and the days to rest, which no
    // savegame keeps: the folder stays as it was.
    const std::pair<std::vector<std::string>, std::string> unchanged[] = {
        {{"edit", copy}, "nothing was written"},
        {{"edit", copy, "GC2=500", "ST3=5"}, "Nothing had changed; the savegame is as it was"},
        {{"edit", copy, "DAYS1=5"}, "Nothing had changed; the savegame is as it was"},
    };
    for (const auto& [args, said] : unchanged) {
        r = run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
        EXPECT_EQ(fixtures::readFile(copy), saved);
        EXPECT_EQ(savegame::listBackups(copy).size(), backups) << "no backup of an unchanged savegame";
    }
}

TEST_F(CliTest, DryRunWritesNothingAndSaysSo)
{
    Outcome r = run({"edit", copy, "Thief.GC=999", "--dry-run", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["fields"]["Thief.GC"], 999);
    EXPECT_EQ(j["written"], false);
    r = run({"edit", copy, "GC2=999", "--dry-run"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Dry run: nothing was written to '" + copy + "'"), std::string::npos) << r.out;
    EXPECT_EQ(fixtures::readFile(copy), demo.build());
    EXPECT_TRUE(savegame::listBackups(copy).empty());
}

// The names the window shows, with the character's number or name, in any
// case, reach the field the window labels so.
TEST_F(CliTest, EditTakesTheWindowsNames)
{
    struct Case {
        std::string edit;
        std::string field; // as show --json names it
        int value;
    };
    const Case cases[] = {
        {"GC2=123", "Thief.GC", 123},     {"fo1=7", "Fighter.FO", 7},        {"Dr3=8", "Monk.DR", 8},
        {"DE4=9", "Mage.DE", 9},          {"pr2=10", "Thief.PR", 10},         {"CO1=11", "Fighter.CO", 11},
        {"COMAX6=99", "Venka.COMAX", 99}, {"ch3=12", "Monk.CH", 12},          {"thief.wi=13", "Thief.WI", 13},
        {"MAGE.MP=14", "Mage.MP", 14},    {"mpmax3=15", "Monk.MPMAX", 15},    {"hadro.days=4", "Hadro.DAYS", 4},
        {"Monk.IN=16", "Monk.IN", 16},    {"at1=17", "Fighter.AT", 17},       {"PA4=18", "Mage.PA", 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        const Outcome r = run({"edit", copy, c.edit, "--dry-run", "--json"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(nlohmann::json::parse(r.out)["fields"][c.field], c.value);
    }
}

// A name that meant another statistic in older versions is refused, naming
// both; the old codes point to the new names. Nothing is written.
TEST_F(CliTest, NamesThatChangedMeaningAreRefused)
{
    struct Case {
        std::string edit;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"WI2=15", {"'WI2' is ambiguous", "Wisdom (write Thief.WI)", "Physical resistance (write PR2)"}},
        {"wi4=15", {"ambiguous", "Wisdom (write Mage.WI)", "Physical resistance (write PR4)"}},
        {"GM2=5", {"'GM2' is an older name", "Gold coins is now GC2"}},
        {"WE1=5", {"Wisdom is now Fighter.WI"}},
        {"KA5=5", {"Constitution is now CO5"}},
        {"Hadro.ST=5", {"the Hadro has no Strength"}},
        {"Thief.MP=5", {"read-only", "the Thief's Mental power"}},
        {"Ogre.ST=5", {"no character 'Ogre'"}},
        {"ST7=5", {"no field 'ST7'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        const Outcome r = run({"edit", copy, c.edit});
        EXPECT_EQ(r.code, 2);
        for (const std::string& text : c.says)
            EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
    }
    EXPECT_EQ(fixtures::readFile(copy), demo.build());
    EXPECT_TRUE(savegame::listBackups(copy).empty());
}

TEST_F(CliTest, UsageErrorsWriteNothing)
{
    const std::vector<std::vector<std::string>> cases = {
        {"edit", copy, "XY1=3"},          // no such field
        {"edit", copy, "MP1=1"},          // read-only
        {"edit", copy, "ST3=1x"},         // not typable
        {"edit", copy, "ST3=1.5.0"},      // the decimal point once only
        {"edit", copy, "ST3"},            // not NAME=VALUE
        {"edit", copy, "ST3=E"},          // typable, but no number
        {"edit", copy, "--rest", "7"},    // no such character
        {"edit"},                         // no file
        {"rename", copy},                 // no such command
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.size() > 2 ? args[2] : args[0]);
        const Outcome r = run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(fixtures::readFile(copy), demo.build());
        EXPECT_TRUE(savegame::listBackups(copy).empty());
    }
}

TEST_F(CliTest, SavegamesThatCannotBeLoadedOrSavedExitWithOne)
{
    const std::string empty = dir.file("empty.sav");
    fixtures::writeFile(empty, {});
    const std::string cut = dir.file("cut.sav");
    SavegameBuilder cutBuilder;
    cutBuilder.position(5, 1000).position(6, 1200).size(cutBuilder.insertionPoint(2) - 10);
    cutBuilder.write(cut);
    // A savegame the format does not allow: the run-time text, then what
    // failed and where.
    const std::string runPastTheEnd = "Range check error: the Thief's Strength run of "
                                      + std::to_string(cutBuilder.strengthOf(2)) + " blocks from offset "
                                      + std::to_string(cutBuilder.positionOf(2) + 1095);
    struct Case {
        std::vector<std::string> args;
        std::string file;
        std::string says;
    };
    const Case cases[] = {
        {{"show", dir.file("missing.sav")}, dir.file("missing.sav"), "there is no such file"},
        {{"show", empty}, empty, "the file is empty"},
        {{"edit", cut, "EP1=5"}, cut, runPastTheEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_EQ(fixtures::readFile(cut), cutBuilder.build());
}

TEST_F(CliTest, SpeaksThePlayersLanguage)
{
    // A file shorter than a record: the range failure.
    const std::string shortFile = dir.file("short.sav");
    fixtures::writeFile(shortFile, Bytes(60, 0));
    // A value past the game's limit: the damage warning.
    const std::string damaged = dir.file("damaged.sav");
    SavegameBuilder(demo).stat(4, sheet::StatCode::AT, 237).write(damaged);
    // A Monk stronger than a field takes: the save refused, with its remedy.
    const std::string strong = dir.file("strong.sav");
    SavegameBuilder(demo).stat(3, sheet::StatCode::ST, 25).write(strong);
    struct Case {
        base::Language language;
        std::string rangeError;
        std::string missing;
        std::string clamped;
        std::string conversion;
        std::string warning;
        std::string refusal;
        std::string noBackups;
        std::string noField;
        std::string meaning; // show's table
        std::string usage;   // --help, CLI11's words included
        std::string help;
    };
    const Case cases[] = {
        {base::Language::German, "Fehler bei Bereichsprüfung: der Datensatz von",
         "kann nicht geöffnet werden: die Datei gibt es nicht", "Monk ST 5 \u2192 10: nie unter der Stärke im Spielstand",
         "'.' ist kein gültiger Gleitkommawert; nichts wurde geschrieben", "Mage: AT 237, das Spiel erlaubt höchstens 20",
         "die Stärke von Monk (23) liegt unter der Stärke im Spielstand (25). Nichts wurde geschrieben. Den Spielstand "
         "neu laden, um die Stärke 25 von Monk zurückzubekommen",
         "kann nicht zurückgeholt werden: es gibt keine Sicherungen davon. Nichts wurde zurückgeholt",
         "es gibt kein Feld 'XX9'; nichts wurde geschrieben", "GC     Goldmünzen",
         "Eine Sicherung an die Stelle des Spielstands zurückholen (die neueste oder BACKUP) und von ihm eine Sicherung behalten\nAufruf: ", " restore [OPTIONEN] FILE [BACKUP]\n\nArgumente:\n  FILE TEXT ERFORDERLICH      der Spielstand"},
        {base::Language::English, "Range check error: the ", "Cannot open", "Monk ST 5 \u2192 10: never below the Strength in the savegame",
         "'.' is not a valid floating point value; nothing was written", "Mage: AT 237, the game's limit is 20",
         "the Monk's Strength (23) is below the Strength the savegame holds (25). Nothing was written. Load the "
         "savegame again to get the Monk's Strength of 25 back",
         "': it has no backups. Nothing was restored", "there is no field 'XX9'; nothing was written",
         "GC     Gold coins",
         "Put a backup back in the savegame's place (the newest, or BACKUP), keeping a backup of it\nUsage: ", " restore [OPTIONS] FILE [BACKUP]\n\nPositionals:\n  FILE TEXT REQUIRED          the savegame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rangeError);
        const fixtures::ScopedLanguage inLanguage(c.language);
        const Outcome range = run({"show", shortFile});
        EXPECT_EQ(range.code, 1);
        EXPECT_NE(range.err.find(c.rangeError), std::string::npos) << range.err;
        EXPECT_NE(run({"show", dir.file("missing.sav")}).err.find(c.missing), std::string::npos);
        EXPECT_NE(run({"edit", copy, "ST3=5", "--dry-run"}).err.find(c.clamped), std::string::npos);
        const Outcome typed = run({"edit", copy, "ST3=."});
        EXPECT_EQ(typed.code, 2);
        EXPECT_NE(typed.err.find(c.conversion), std::string::npos) << typed.err;

        const Outcome shown = run({"show", damaged});
        EXPECT_NE(shown.err.find(c.warning), std::string::npos) << shown.err;
        EXPECT_NE(shown.out.find(c.meaning), std::string::npos) << shown.out;
        const Outcome refused = run({"edit", strong, "ST3=24"});
        EXPECT_EQ(refused.code, 1);
        EXPECT_NE(refused.err.find(c.refusal), std::string::npos) << refused.err;
        const Outcome restored = run({"restore", copy});
        EXPECT_EQ(restored.code, 1);
        EXPECT_NE(restored.err.find(c.noBackups), std::string::npos) << restored.err;
        EXPECT_NE(run({"edit", copy, "XX9=1"}).err.find(c.noField), std::string::npos);
        std::string help = run({"restore", "--help"}).out;
        std::erase(help, '\r');
        EXPECT_EQ(help.rfind(c.usage, 0), 0u) << help;
        EXPECT_NE(help.find(c.help), std::string::npos) << help;
    }
}

#ifdef _WIN32
// In a German console (code page 850), `diff A > d.txt` then `type d.txt`
// shows "Bärbel": output to a file is written in the console's code page,
// a letter it lacks as '?' and the arrow as "->"; JSON stays UTF-8.
TEST_F(CliTest, OutputToAFileIsInTheConsolesCodePage)
{
    // Wine started without a terminal gives no console; one is made for
    // the test (it needs a display), and the programs it starts share it.
    // It stays: without one, each program started would get a console of
    // its own, in the system's code page. The tests after this one set it
    // to UTF-8 as any console.
    if (m_consoleCodePage == 0) {
        ::FreeConsole();
        if (::AllocConsole() == 0 || ::GetConsoleOutputCP() == 0)
            GTEST_SKIP() << "no console to be had here";
    }
    ASSERT_NE(::SetConsoleOutputCP(850), 0);
    const std::string named = dir.file("SAVE5.sav");
    SavegameBuilder(demo).playerName("B\xe4rbel").title("Goldm\xfcnzen \x80 100").write(named);
    const fixtures::ScopedLanguage german(base::Language::German);

    const Outcome shown = run({"show", named});
    ASSERT_EQ(shown.code, 0) << shown.err;
    EXPECT_NE(shown.out.find("Spieler: B\x84rbel"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("Goldm\x81nzen ? 100"), std::string::npos) << shown.out; // no euro sign in 850
    EXPECT_NE(shown.out.find("Goldm\x81nzen  "), std::string::npos) << shown.out;       // GC's meaning, its column kept
    EXPECT_EQ(shown.out.find("\xc3"), std::string::npos) << "no UTF-8 left: " << shown.out;

    const Outcome clamped = run({"edit", named, "AT1=99", "--dry-run"});
    ASSERT_EQ(clamped.code, 0) << clamped.err;
    EXPECT_NE(clamped.err.find("Fighter AT 99 -> 20: es nimmt h\x94" "chstens 20"), std::string::npos) << clamped.err;

    const Outcome json = run({"show", named, "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_EQ(nlohmann::json::parse(json.out)["playerName"], "B\u00e4rbel");

    // A console in UTF-8 gets UTF-8.
    ASSERT_NE(::SetConsoleOutputCP(CP_UTF8), 0);
    EXPECT_NE(run({"show", named}).out.find("Spieler: B\u00e4rbel"), std::string::npos);
}
#endif

TEST_F(CliTest, VersionNamesTheProgramAndItsVersion)
{
    const Outcome r = run({"--version"});
    EXPECT_EQ(r.code, 0);
    std::string out = r.out;
    std::erase(out, '\r'); // Windows ends its lines with CR LF
    EXPECT_EQ(out, std::string("duskmoor-save ") + DUSKMOOR_VERSION + "\n");

    // Help names the program, not the path it was started by.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"show", "--help"}}) {
        const Outcome help = run(args);
        EXPECT_EQ(help.code, 0);
        const std::string expected = "Usage: duskmoor-save " + (args.size() > 1 ? args[0] + " " : "") + "[OPTIONS]";
        EXPECT_NE(help.out.find(expected), std::string::npos) << help.out;
    }
}

TEST_F(CliTest, EditHelpSaysInWhichOrderEditsAndRestsHappen)
{
    const Outcome r = run({"edit", "--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("NAME=VALUE edits are typed first"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--rest presses come after them"), std::string::npos) << r.out;
    // Every name with its meaning, as show prints them.
    for (const char* line : {"GC    1-4  Gold coins, 0 to 999", "PR    1-4  Physical resistance, 1 to 23",
                             "WI    1-4  Wisdom, 1 to 23", "COMAX 1-6  Maximum constitution, 0 to 9999",
                             "MP    3-4  Mental power, 0 to 9999", "DAYS  1-6  Days to rest, 1 to 21",
                             "WI1 to WI4 are refused"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    const Outcome shown = run({"show", copy});
    for (const char* row : {"GC     Gold coins", "COMAX  Maximum constitution", "WI     Wisdom"})
        EXPECT_NE(shown.out.find(row), std::string::npos) << row << "\n" << shown.out;
}

// A player gets an earlier savegame back: the backups listed newest first,
// the newest or a named one restored, with the current file backed up.
TEST_F(CliTest, BackupsAreListedAndRestored)
{
    const Bytes original = demo.build();
    ASSERT_EQ(run({"edit", copy, "EP1=5"}).code, 0);
    const Bytes first = fixtures::readFile(copy);
    ASSERT_EQ(run({"edit", copy, "EP1=6"}).code, 0);
    const Bytes second = fixtures::readFile(copy);

    Outcome r = run({"backups", copy, "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    auto list = nlohmann::json::parse(r.out);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(fixtures::readFile(list[0]["path"]), first) << "newest first";
    EXPECT_EQ(fixtures::readFile(list[1]["path"]), original);
    EXPECT_EQ(list[1]["size"], original.size());
    EXPECT_EQ(list[1]["title"], "Im Moor bei Graufurt, Tag 31");
    EXPECT_EQ(list[1]["playerName"], "Kestrel");
    r = run({"backups", copy});
    EXPECT_NE(r.out.find("Im Moor bei Graufurt, Tag 31 - Kestrel"), std::string::npos) << r.out;

    r = run({"restore", copy});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(fixtures::readFile(copy), first);
    auto backups = savegame::listBackups(copy);
    ASSERT_EQ(backups.size(), 3u);
    EXPECT_EQ(fixtures::readFile(backups.back()), second) << "what was there is kept";

    r = run({"restore", copy, list[1]["path"]});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(fixtures::readFile(copy), original);
    EXPECT_EQ(savegame::listBackups(copy).size(), 4u);

#ifndef _WIN32
    // A savegame that is gone comes back, private as its backup was.
    ASSERT_EQ(::chmod(list[1]["path"].get<std::string>().c_str(), 0600), 0);
    std::filesystem::remove(copy);
    r = run({"restore", copy, list[1]["path"]});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(fixtures::readFile(copy), original);
    EXPECT_EQ(std::filesystem::status(copy).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
#endif

    // Nothing to restore from: an error, and the file as it was.
    const std::string lone = dir.file("SAVE9.sav");
    demo.write(lone);
    r = run({"restore", lone});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("no backups"), std::string::npos) << r.err;
    const std::string notASavegame = dir.file("notes.txt");
    fixtures::writeFile(notASavegame, {});
    r = run({"restore", lone, notASavegame});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Nothing was restored"), std::string::npos) << r.err;
    EXPECT_EQ(fixtures::readFile(lone), original);
}

// diff names what differs in the window's names; without a second file it
// compares with the newest backup, which is what restore would put back.
TEST_F(CliTest, DiffComparesWithTheNewestBackupOrTheFileNamed)
{
    ASSERT_EQ(run({"edit", copy, "EP1=5", "Venka.COMAX=60"}).code, 0);
    const std::string kept = savegame::listBackups(copy).at(0);

    Outcome r = run({"diff", copy});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("From: " + copy), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("To:   " + kept), std::string::npos) << r.out;
    const auto fighter = r.out.find("  Fighter EP 5 \u2192 412");
    const auto venka = r.out.find("  Venka COMAX 60 \u2192 47");
    EXPECT_TRUE(fighter != std::string::npos && venka != std::string::npos && fighter < venka) << r.out;

    r = run({"diff", kept, copy, "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["from"]["file"], kept);
    EXPECT_EQ(j["from"]["title"], "Im Moor bei Graufurt, Tag 31");
    EXPECT_EQ(j["to"]["size"], demo.build().size());
    ASSERT_EQ(j["differences"].size(), 2u);
    EXPECT_EQ(j["differences"][0]["field"], "Fighter.EP");
    EXPECT_EQ(j["differences"][0]["caption"], "Fighter EP");
    EXPECT_EQ(j["differences"][0]["from"], 412);
    EXPECT_EQ(j["differences"][0]["to"], 5);
    EXPECT_EQ(j["differences"][1]["field"], "Venka.COMAX");

    r = run({"diff", copy, copy});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Every field is the same."), std::string::npos) << r.out;

    // No backup to compare with, or a file that does not load: said, exit 1.
    const std::string lone = dir.file("SAVE9.sav");
    demo.write(lone);
    r = run({"diff", lone});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("There are no backups of '" + lone + "'"), std::string::npos) << r.err;
    const std::string notASavegame = dir.file("notes.txt");
    fixtures::writeFile(notASavegame, {});
    r = run({"diff", lone, notASavegame});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("notes.txt"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(lone), std::string::npos) << "the file that loads is not blamed: " << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
}

// A file that only bears a backup's name (it does not load, or another
// editor made it, whatever its number) is not what restore takes.
TEST_F(CliTest, RestoreTakesTheNewestBackupThatLoads)
{
    const Bytes original = demo.build();
    ASSERT_EQ(run({"edit", copy, "EP1=5"}).code, 0);
    const Bytes edited = fixtures::readFile(copy);
    const std::vector<std::string> made = savegame::listBackups(copy);
    ASSERT_EQ(made.size(), 1u);
    fixtures::writeFile(savegame::backupName(copy, 1800000000, 2), Bytes{1, 2, 3});
    // Another computer's and an earlier version's, made later and numbered higher.
    fixtures::writeFile(copy + ".20300101T000000Z-0badf00d-999999999.bak", original);
    fixtures::writeFile(copy + ".20300101T000000Z-999999999.bak", original);
    Outcome r = run({"restore", copy});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("from '" + made.front() + "'"), std::string::npos) << r.out;
    EXPECT_EQ(fixtures::readFile(copy), original);

#ifndef _WIN32
    // Reached through a link whose savegame was deleted: the backups beside
    // the file it named are found, and the savegame comes back there.
    const std::string link = dir.file("link.sav");
    std::filesystem::create_symlink(copy, link);
    std::filesystem::remove(copy);
    r = run({"restore", link});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(fixtures::readFile(copy), edited) << "the newest backup is of the edited savegame";
    std::filesystem::remove(copy);
    r = run({"restore", link, made.front()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(fixtures::readFile(copy), original);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
#endif
}

TEST_F(CliTest, ControlCharactersOfATitleAreShownEscaped)
{
    demo.title("Red\x1b[31m alert\x07").write(copy);
    const Outcome r = run({"show", copy});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.out.find('\x07'), std::string::npos);
    EXPECT_NE(r.out.find("Red\\x1B[31m alert\\x07"), std::string::npos) << r.out;
}

#ifndef _WIN32
// File names on POSIX are bytes: one that is not UTF-8 is saved, and shown
// in JSON with the replacement character.
TEST_F(CliTest, JsonShowsAFileNameThatIsNotUtf8)
{
    const std::string odd = dir.file("SAVE\xff.sav");
    demo.write(odd);
    const Outcome r = run({"edit", odd, "EP1=5", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["file"], dir.file("SAVE\xef\xbf\xbd.sav"));
    EXPECT_EQ(j["fields"]["Fighter.EP"], 5);
    EXPECT_EQ(savegame::listBackups(odd).size(), 1u);
}

// A savegame without a write bit is kept as it is, whoever runs the save.
TEST_F(CliTest, ASavegameWithoutAWriteBitIsNotSaved)
{
    ASSERT_EQ(::chmod(copy.c_str(), 0444), 0);
    const Outcome r = run({"edit", copy, "EP1=5"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(copy), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("read-only"), std::string::npos) << r.err;
    EXPECT_EQ(fixtures::readFile(copy), demo.build());
    EXPECT_TRUE(savegame::listBackups(copy).empty());
}

// Standard output closed, or a pipe whose reader has gone: the save stands,
// and the run says that its output was lost and exits with 1, not by SIGPIPE.
TEST_F(CliTest, AnOutputThatCannotBeWrittenIsAnErrorAfterTheSave)
{
    const std::string bin = (env("DUSKMOOR_BIN").empty() ? "." : env("DUSKMOOR_BIN")) + "/duskmoor-save";
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "a pipe without a reader");
        demo.write(copy);
        for (const std::string& b : savegame::listBackups(copy))
            std::filesystem::remove(b);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const std::string err = dir.file("stderr.txt");
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(errFd, 2);
            if (closed)
                ::close(1);
            else
                ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execl(bin.c_str(), bin.c_str(), "edit", copy.c_str(), "EP1=5", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[0]); // the reader is gone before anything is written
        ::close(fds[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_NE(slurp(err).find("cannot write to standard output"), std::string::npos) << slurp(err);
        EXPECT_EQ(savegame::listBackups(copy).size(), 1u) << "the save was made";
        EXPECT_NE(fixtures::readFile(copy), demo.build());
    }
}
#endif

} // namespace
