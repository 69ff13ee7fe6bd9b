// The readers of the launchers' settings files, on texts written from the
// formats' public descriptions.

#include "discovery/launcherfiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using discovery::KeyedValue;

namespace {

std::vector<std::string> flat(const std::vector<KeyedValue>& values)
{
    std::vector<std::string> out;
    for (const KeyedValue& v : values) {
        std::string line;
        for (const std::string& k : v.keys)
            line += k + "/";
        out.push_back(line + "=" + v.value);
    }
    return out;
}

struct ReaderCase {
    const char* name;
    const char* text;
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
        {"unterminated text", "\"libraryfolders\"\n{\n\"0\" \"/a", {}, "line 3: unterminated quoted text"},
        {"missing brace", "\"libraryfolders\"\n{\n\"0\" \"/a\"\n", {}, "line 4: missing '}'"},
        {"brace too many", "\"a\" \"b\"\n}\n", {}, "line 2: '}' without '{'"},
        {"key without value", "\"a\" { \"b\" }", {}, "line 1: key 'b' has no value"},
        {"section as a key", "{ \"a\" \"b\" }", {}, "line 1: '{' where a key belongs"},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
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

TEST(LauncherFiles, VdfNestedTooDeep)
{
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "\"a\" {";
    EXPECT_THROW(discovery::readVdf(text), discovery::LauncherFileError);
}

TEST(LauncherFiles, Yaml)
{
    const ReaderCase cases[] = {
        {"a Lutris game",
         "game:\n  exe: /home/p/Games/duskmoor/drive_c/Games/Duskmoor/DUSK.EXE\n  prefix: /home/p/Games/düsk moor\n"
         "  args: ''\ngame_slug: duskmoor\nname: Duskmoor\nrunner: wine\nsystem:\n  env: {}\nwine:\n  version: lutris-7.2\n",
         {"game/exe/=/home/p/Games/duskmoor/drive_c/Games/Duskmoor/DUSK.EXE", "game/prefix/=/home/p/Games/düsk moor",
          "game/args/=", "game_slug/=duskmoor", "name/=Duskmoor", "runner/=wine", "wine/version/=lutris-7.2"},
         nullptr},
        {"quotes, comments, documents, null",
         "# comment\n---\n\"game\": # the game\n   'prefix': 'it''s \"here\"' # trailing\n   \"working_dir\": \"C:\\\\x \\u00fc\"\n"
         "   other: ~\nplain: a # b\n...\n",
         {"game/prefix/=it's \"here\"", "game/working_dir/=C:\\x ü", "game/other/=", "plain/=a"},
         nullptr},
        {"sequences and block text passed over",
         "Name: Bottle\nDLL_Overrides:\n- a: b\n  c: d\n- e\nNotes: |\n  line: one\n  two\nEnvironment: Gaming\n"
         "Installed_Dependencies: [a, b]\nmore:\n  long: first\n    second\n",
         {"Name/=Bottle", "Environment/=Gaming", "more/long/=first"},
         nullptr},
        {"CRLF line ends", "game:\r\n  prefix: /p\r\n", {"game/prefix/=/p"}, nullptr},
        {"unterminated quote", "game:\n  prefix: \"/p\n", {}, "line 2: unterminated quoted text"},
        {"text after a quote", "game: 'a' b\n", {}, "line 1: text after the quoted value"},
        {"no key", "game:\nprefix\n", {}, "line 2: expected 'key: value'"},
        {"tab indentation", "game:\n\tprefix: /p\n", {}, "line 2: a tab in the indentation"},
        {"bad escape", "a: \"\\uZZ\"\n", {}, "line 1: bad escape in quoted text"},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.error != nullptr) {
            try {
                discovery::readYamlMappings(c.text);
                ADD_FAILURE() << "no error";
            } catch (const discovery::LauncherFileError& e) {
                EXPECT_STREQ(e.what(), c.error);
            }
            continue;
        }
        EXPECT_EQ(flat(discovery::readYamlMappings(c.text)), c.values);
    }
}

TEST(LauncherFiles, FindValueIgnoresCase)
{
    const std::vector<KeyedValue> values = discovery::readYamlMappings("Game:\n  Prefix: /p\nprefix: /q\n");
    ASSERT_NE(discovery::findValue(values, {"game", "prefix"}), nullptr);
    EXPECT_EQ(*discovery::findValue(values, {"game", "prefix"}), "/p");
    EXPECT_EQ(*discovery::findValue(values, {"PREFIX"}), "/q");
    EXPECT_EQ(discovery::findValue(values, {"game"}), nullptr);
}
