// The readers of the launchers' settings files: Steam's and Heroic's on texts
// written from the formats' public descriptions, Lutris's on files that
// PyYAML (python3-yaml) writes as Lutris calls it, compared with what PyYAML
// reads back from them.

#include "discovery/launcherfiles.h"
#include "discovery/name.h"
#include "tests/discovery/steamfiles.h"

#include "tests/fixtures/files.h"
#include "tests/fixtures/process.h"
#include "tests/fixtures/skip.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using discovery::KeyedValue;
using steamfiles::BinaryVdf;

namespace {

// Turns the readers' results into lines that compare and print easily: the keys libraryfolders, 0,
// path with the value /s become "libraryfolders/0/path/=/s". The order is kept, so a comparison
// checks that too.
std::vector<std::string> flat(const std::vector<KeyedValue>& values)
{
    std::vector<std::string> out;
    for (const KeyedValue& v : values) {
        std::string line;
        // The last key gets a slash as well, which is why the expected lines have "/=" before the
        // value.
        for (const std::string& k : v.keys)
            line += k + "/";
        out.push_back(line + "=" + v.value);
    }
    return out;
}

// Shared by two tests that use `error` differently: the VDF test compares the whole message, the
// YAML test looks for it within the message.
struct ReaderCase {
    const char* name;
    std::string text;
    // Not looked at in a case that expects an error.
    std::vector<std::string> values; // "key/key/=value"
    const char* error;               // the error's text, or null
};

} // namespace

TEST(LauncherFiles, Vdf)
{
    const ReaderCase cases[] = {
        {"libraries, current layout",
         "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/p/.local/share/Steam\"\n"
         "\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"123\"\n\t\t}\n\t}\n"
         "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"/mnt/Spiele Ü/SteamLibrary\"\n\t}\n}\n",
         {"libraryfolders/0/path/=/home/p/.local/share/Steam", "libraryfolders/0/apps/228980/=123",
          "libraryfolders/1/path/=/mnt/Spiele Ü/SteamLibrary"},
         nullptr},
        {"old layout, comments, escapes, a condition",
         "// written by Steam\n\"LibraryFolders\" {\n \"TimeNextStatsReport\" \"1\"\n"
         " \"1\" \"D:\\\\Games \\\"x\\\"\" [$WIN32]\n unquoted value\n}",
         {"LibraryFolders/TimeNextStatsReport/=1", "LibraryFolders/1/=D:\\Games \"x\"", "LibraryFolders/unquoted/=value"},
         nullptr},
        {"empty", "", {}, nullptr},
        {"a byte-order mark", "\xEF\xBB\xBF\"libraryfolders\" { \"0\" { \"path\" \"/s\" } }",
         {"libraryfolders/0/path/=/s"}, nullptr},
        {"unterminated text", "\"libraryfolders\"\n{\n\"0\" \"/a", {}, "line 3: unterminated quoted text"},
        {"missing brace", "\"libraryfolders\"\n{\n\"0\" \"/a\"\n", {}, "line 4: missing '}'"},
        {"brace too many", "\"a\" \"b\"\n}\n", {}, "line 2: '}' without '{'"},
        {"key without value", "\"a\" { \"b\" }", {}, "line 1: key 'b' has no value"},
        {"section as a key", "{ \"a\" \"b\" }", {}, "line 1: '{' where a key belongs"},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A case is either read or refused; the values are compared only when no error is
        // expected.
        if (c.error != nullptr) {
            try {
                discovery::readVdf(c.text);
                ADD_FAILURE() << "no error";
            } catch (const discovery::LauncherFileError& e) {
                EXPECT_STREQ(e.what(), c.error);
            }
            continue;
        }
        EXPECT_EQ(flat(discovery::readVdf(c.text)), c.values);
    }
}

// 100000 sections opened and none closed: the reader has to answer with its own error, where plain
// recursion could use up the stack.
TEST(LauncherFiles, VdfNestedTooDeep)
{
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "\"a\" {";
    EXPECT_THROW(discovery::readVdf(text), discovery::LauncherFileError);
}

namespace {

// The first close() ends the "shortcuts" section, the second adds the last 0x08 that ends the
// file. The test of cuts and changed bytes starts from these same bytes.
std::string shortcutsFile()
{
    return BinaryVdf()
        .open("shortcuts")
        .shortcut(0, 3512887610u, "Duskmoor (GOG)")
        .shortcut(1, 42, "Notepad")
        .close()
        .close()
        .bytes();
}

} // namespace

TEST(LauncherFiles, SteamShortcuts)
{
    const std::vector<discovery::SteamShortcut> found = discovery::readSteamShortcuts(shortcutsFile());
    // The count is asserted, not just expected, because the entries are indexed below.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].appId, 3512887610u); // above 2^31: read unsigned
    EXPECT_EQ(found[0].name, "Duskmoor (GOG)");
    EXPECT_EQ(found[1].appId, 42u);
    EXPECT_EQ(found[1].name, "Notepad");

    // Keys in any case, an entry without a number or a name left out, an
    // older file without its last 0x08.
    const std::string lax = BinaryVdf()
                                .open("Shortcuts")
                                .open("0").number("APPID", 7).text("appname", "Duskmoor").close()
                                .open("1").text("AppName", "no number").close()
                                .open("2").number("appid", 9).close()
                                .close()
                                .bytes();
    const std::vector<discovery::SteamShortcut> laxFound = discovery::readSteamShortcuts(lax);
    // One entry is left of three: "1" has no number and "2" has no name.
    ASSERT_EQ(laxFound.size(), 1u);
    EXPECT_EQ(laxFound[0].appId, 7u);
    EXPECT_EQ(laxFound[0].name, "Duskmoor");
    // No bytes at all mean no shortcuts, and are not an error.
    EXPECT_TRUE(discovery::readSteamShortcuts("").empty());
}

// The errors count bytes from 0. open("shortcuts") takes 11 bytes (type, nine letters, NUL),
// open("0") three and close() one, so the missing end is noticed at byte 15. After open("s"),
// bytes 0 to 2, the next type stands at byte 3; the key "appid" with its NUL fills 4 to 9, and the
// number cut short starts at 10.
TEST(LauncherFiles, BinaryVdfThatIsNotReadable)
{
    // The byte strings are given with their lengths because they hold NULs, at which a plain
    // literal would end.
    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"a key without its NUL", std::string("\x00shortcuts", 10), "byte 1: a text without its closing NUL"},
        {"a section without its end", BinaryVdf().open("shortcuts").open("0").close().bytes(),
         "byte 15: a section without its end"},
        {"a number cut short", BinaryVdf().open("s").bytes() + std::string("\x02" "appid\0\x01\x02", 9),
         "byte 10: a number cut short by the end of the file"},
        {"an unknown type", BinaryVdf().open("s").bytes() + std::string("\x05x\0", 3), "byte 3: a value of unknown type 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            discovery::readBinaryVdf(c.bytes);
            ADD_FAILURE() << "no error";
        } catch (const discovery::LauncherFileError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    // Each round adds an open section named "a", three bytes in all. The literal is in two pieces
    // because "\x00a" would be read as one hexadecimal escape.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += std::string("\x00" "a\0", 3);
    EXPECT_THROW(discovery::readBinaryVdf(deep), discovery::LauncherFileError);
}

// Every cut and every changed byte of a valid file either reads or throws
// the reader's own error: nothing else, and nothing read past its end (the
// sanitizers' builds see to that).
TEST(LauncherFiles, BinaryVdfSurvivesEveryCutAndChangedByte)
{
    const std::string whole = shortcutsFile();
    // The cuts run from no bytes up to all but the last one. A cut that still reads is fine too,
    // such as the last, which only lacks the closing 0x08.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        try {
            discovery::readSteamShortcuts(std::string_view(whole).substr(0, cut));
        } catch (const discovery::LauncherFileError&) {
        }
    }
    for (std::size_t at = 0; at < whole.size(); ++at) {
        // 0x00, 0x02 and 0x08 mark a section, a number and an end, so a change can turn one kind
        // of entry into another, and a 0x00 can also end a text early.
        for (const char value : {'\x00', '\x01', '\x02', '\x07', '\x08', '\xFF'}) {
            // A new copy for each value, so that exactly one place differs from the valid file.
            std::string changed = whole;
            changed[at] = value;
            try {
                // A name longer than the whole file could only come from bytes outside it.
                for (const discovery::SteamShortcut& s : discovery::readSteamShortcuts(changed))
                    EXPECT_LE(s.name.size(), changed.size());
            } catch (const discovery::LauncherFileError&) {
            }
        }
    }
}

// The limit of 80 counts bytes, and blanks at the end go after the cut: 78 x, a blank and "ü" make
// 81 bytes, the "ü" does not fit, and the blank left at the end is removed, which leaves 78. A run
// of blanks and control characters becomes a single blank.
TEST(LauncherFiles, CleanName)
{
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"Duskmoor", "Duskmoor"},
        {"  Dusk\tmoor\r\n  GOG \x1b[31m ", "Dusk moor GOG [31m"},
        {"\x7f\x01", ""},
        {std::string(100, 'x'), std::string(80, 'x')},
        // Cut before a character that would not fit whole: "ü" is two bytes.
        {std::string(79, 'x') + "\xC3\xBC", std::string(79, 'x')},
        {std::string(78, 'x') + " \xC3\xBC", std::string(78, 'x')},
        // A right-to-left override would show "exe.txt" as "txt.exe"; the
        // isolates, embeddings and marks are removed as well.
        {"\xE2\x80\xAE" "exe.txt", "exe.txt"},
        {"a\xE2\x81\xA6" "b\xE2\x81\xA9" "c\xE2\x80\xAB" "d\xE2\x80\x8F\xD8\x9C", "abcd"},
        // C1 controls (U+0085 next line) and the line separator are blanks.
        {"Dusk\xC2\x85moor\xE2\x80\xA8GOG", "Dusk moor GOG"},
        // Bytes that are no UTF-8 (an overlong '/', a lone continuation, a
        // surrogate, a cut sequence) each become U+FFFD.
        {"a\xC0\xAF\x80\xED\xA0\x80z\xE2\x82", "a\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDz\uFFFD\uFFFD"},
        {"D\xC3\xBCstermoor \xF0\x9F\x8E\xAE", "D\xC3\xBCstermoor \xF0\x9F\x8E\xAE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(discovery::cleanName(c.name), c.shown) << c.name;
        // Cleaning twice changes nothing: the sidebar and `where` clean
        // labels made of names already clean.
        EXPECT_EQ(discovery::cleanName(discovery::cleanName(c.name)), c.shown) << c.name;
    }
    // A name of megabytes: the start of it, cut as any long name.
    EXPECT_EQ(discovery::cleanName(std::string(3000000, '\n') + std::string(3000000, 'x')), std::string(80, 'x'));
}

#ifndef _WIN32

#ifndef DUSKMOOR_PYTHON3
// Used unless the build names another interpreter. The check for PyYAML and the script that writes
// the files both run it, so they see the same modules.
#define DUSKMOOR_PYTHON3 "python3"
#endif

// Each Lutris file gives the prefix and the game's name PyYAML reads from it.
TEST(LauncherFiles, LutrisFilesAsPyYamlWritesAndReadsThem)
{
    // A failed import gives an exit code other than 0; the test is then skipped, since nothing
    // could write the files to compare with.
    if (fixtures::runProgram({.path = DUSKMOOR_PYTHON3, .args = {"-c", "import yaml"}}).code != 0) {
        DUSKMOOR_SKIP("python3-yaml is not installed (scripts/setup installs it)");
    }
    const char* source = std::getenv("DUSKMOOR_SOURCE");
    // Must stop the test, since making a std::string from a null pointer is undefined.
    ASSERT_NE(source, nullptr);
    fixtures::TempDir dir;
    // The script fills the temporary folder with the Lutris files and an expected.json. Its error
    // output goes to a file, so that the assertion below can show it.
    const fixtures::Ran wrote = fixtures::runProgram(
        {.path = DUSKMOOR_PYTHON3, .args = {std::string(source) + "/tests/discovery/lutris-files.py", dir.path()},
         .err = dir.file("stderr.txt")});
    ASSERT_EQ(wrote.code, 0) << wrote.failure << fixtures::readText(dir.file("stderr.txt"));
    const nlohmann::json expected = nlohmann::json::parse(std::ifstream(dir.path() + "/expected.json"));
    // Guards against a script that writes little or nothing: with an empty list the loop below
    // would pass without checking a thing.
    ASSERT_GE(expected.size(), 20u);
    for (const auto& [file, wanted] : expected.items()) {
        SCOPED_TRACE(file);
        std::ifstream in(dir.path() + "/" + file, std::ios::binary);
        // The extra parentheses keep this from being parsed as the declaration of a function.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::vector<KeyedValue> values = discovery::readYamlMappings(text);
        // The prefix is looked up as "prefix" inside "game", the name at the top level of the
        // file.
        for (const auto& [what, keys] : {std::pair<const char*, std::vector<std::string_view>>{"prefix", {"game", "prefix"}},
                                         {"name", {"name"}}}) {
            // `wanted` is const, so operator[] cannot add a missing key and must not meet one: the
            // script has to write both "prefix" and "name" for each file, with null where there is
            // no value.
            const nlohmann::json& value = wanted[what];
            const std::string* found = discovery::findValue(values, keys);
            // *found in the message is evaluated only when the comparison fails, that is when
            // found is not null.
            if (value.is_null())
                EXPECT_EQ(found, nullptr) << what << ": " << *found;
            else if (found == nullptr)
                ADD_FAILURE() << "no " << what << "; PyYAML reads " << value;
            else
                EXPECT_EQ(*found, value.get<std::string>()) << what;
        }
    }
}

// Mappings each merging the one before: a0, a1 holding <<: *a0, ...
std::string mergeChain(int length)
{
    // mergeChain(3) gives a0 holding x: y, a1 merging a0 and a2 merging a1. Each anchor is defined
    // before its use, so a long chain is refused for its depth and not for an unknown alias.
    std::string text = "a0: &a0 {x: y}\n";
    for (int i = 1; i < length; ++i)
        text += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " {<<: *a" + std::to_string(i - 1) + "}\n";
    return text;
}

TEST(LauncherFiles, YamlThatIsNotReadable)
{
    const ReaderCase cases[] = {
        {"unterminated quote", "game:\n  prefix: \"/p\n", {}, "line 3"},
        {"tab indentation", "game:\n\tprefix: /p\n", {}, "line 2"},
        {"bad escape", "a: \"\\uZZ\"\n", {}, "line 1"},
        {"alias of nothing", "game:\n  prefix: *nowhere\n", {}, "line 2: an alias of no anchor"},
        {"not UTF-8", "game:\n  prefix: /p\xC0\xAE\n", {}, "UTF-8"},
        // A mapping merged or aliased into itself, which a walk that does
        // not count merges follows until its stack runs out.
        {"self-merge", "game: &g {<<: *g}\n", {}, "holds itself"},
        {"self-merge in a bottle", "Name: &n {<<: *n}\n", {}, "holds itself"},
        {"self-alias", "game: &g {prefix: /p, again: *g}\n", {}, "holds itself"},
        {"merge of a merge of itself", "a: &a {<<: *b}\nb: &b {<<: *a}\n", {}, "alias of no anchor"},
        {"merges nested too deep", mergeChain(70), {}, "deeper than 64"},
        {"mappings nested too deep", std::string(70, '[') + "x", {}, "deeper than 64"},
        {"a value too long", "name: " + std::string(70000, 'x') + "\n", {}, "longer than 65536 bytes"},
        {"a key too long", std::string(70000, 'k') + ": x\n", {}, "longer than 65536 bytes"},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            discovery::readYamlMappings(c.text);
            ADD_FAILURE() << "no error";
        } catch (const discovery::LauncherFileError& e) {
            // Only a part of the message is looked for, as other words may stand around it. Every
            // case must have an error text, because find() may not be given null.
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

// A billion laughs: aliases of aliases, each doubling what a reader that
// copies them would hold.
TEST(LauncherFiles, YamlAliasesAreBounded)
{
    // Each level uses the one before twice, so a39 would hold 2^39 copies of x while the file has
    // just 40 short lines. Forty levels stay under the nesting limit of 64, so it is the amount
    // that has to be bounded here, not the depth.
    std::string text = "a0: &a0 {x: y}\n";
    for (int i = 1; i < 40; ++i)
        text += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " {l: *a" + std::to_string(i - 1) + ", r: *a"
                + std::to_string(i - 1) + "}\n";
    EXPECT_THROW(discovery::readYamlMappings(text), discovery::LauncherFileError);
}

TEST(LauncherFiles, FindValueIgnoresCase)
{
    // The whole path of keys has to match: "PREFIX" finds the value at the top level, not the one
    // inside Game, and "game" alone finds nothing, because it names a mapping and not a value.
    const std::vector<KeyedValue> values = discovery::readYamlMappings("Game:\n  Prefix: /p\nprefix: /q\n");
    // Checked for null first, since the next line dereferences the same lookup.
    ASSERT_NE(discovery::findValue(values, {"game", "prefix"}), nullptr);
    EXPECT_EQ(*discovery::findValue(values, {"game", "prefix"}), "/p");
    EXPECT_EQ(*discovery::findValue(values, {"PREFIX"}), "/q");
    EXPECT_EQ(discovery::findValue(values, {"game"}), nullptr);
}

#endif

TEST(LauncherFiles, HeroicGamesConfig)
{
    struct HeroicCase {
        const char* name;
        const char* text;
        std::vector<std::string> games; // "game=prefix"
        const char* error;
    };
    // Entries that are no game, such as the text "version", are passed over. By default
    // nlohmann-json refuses a lone surrogate and a number past a double's range; a file with one
    // of these must still give its games.
    const HeroicCase cases[] = {
        {"one game", R"({"abc": {"winePrefix": "/p/Duskmoor", "autoInstallDxvk": true}, "version": "v0"})", {"abc=/p/Duskmoor"}, nullptr},
        {"in the file's order, games without a prefix left out",
         R"({"z": {"winePrefix": "/z"}, "a": {"winePrefix": ""}, "m": {"winePrefix": "/m"}, "n": {"other": 1}})",
         {"z=/z", "m=/m"}, nullptr},
        {"a byte-order mark", "\xEF\xBB\xBF{\"abc\": {\"winePrefix\": \"/p\"}}", {"abc=/p"}, nullptr},
        {"a lone surrogate elsewhere", R"({"abc": {"winePrefix": "/p", "title": "\ud800 x \udc00"}})", {"abc=/p"}, nullptr},
        {"a pair of surrogates kept", R"({"abc": {"winePrefix": "/p/\ud83c\udfae"}})", {"abc=/p/\xF0\x9F\x8E\xAE"}, nullptr},
        {"a number past a double's range", R"({"abc": {"winePrefix": "/p", "w": 1e999999, "h": -2E+400}})", {"abc=/p"}, nullptr},
        {"an escaped quote and backslash", R"({"abc": {"winePrefix": "/p/\"q\"\\", "n": 1e3}})", {"abc=/p/\"q\"\\"}, nullptr},
        // Our sentence, then the parser's own words.
        {"cut short", R"({"abc": {"winePrefix": )", {}, "not readable as JSON (nlohmann-json: [json.exception.parse_error.101]"},
        {"an array", R"([1, 2])", {}, "not a JSON object"},
    };
    for (const HeroicCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            std::vector<std::string> games;
            for (const discovery::HeroicGame& g : discovery::readHeroicGamesConfig(c.text))
                games.push_back(g.game + "=" + g.winePrefix);
            // Reached only when the reader did not throw, so a case that expects an error fails
            // here.
            EXPECT_EQ(c.error, nullptr);
            EXPECT_EQ(games, c.games);
        } catch (const discovery::LauncherFileError& e) {
            // An unexpected error ends the test with its text; going on would build a string_view
            // from null.
            ASSERT_NE(c.error, nullptr) << e.what();
            // Only the start is compared, so that a parser error's later words may differ.
            EXPECT_TRUE(std::string_view(e.what()).starts_with(c.error)) << e.what();
        }
    }
}
