// Finding the game: home folders laid out as each launcher lays them out,
// built in a temporary folder, and the list of installations each must
// give; the rule that picks the open dialog's start folder; VirtualStore paths.

#include "platform/paths.h"
#include "discovery/installations.h"
#include "tests/discovery/steamfiles.h"
#include "tests/fixtures/savegamebuilder.h"
#include "tests/fixtures/wineprefix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using discovery::Installation;
using discovery::Source;

namespace {

#ifndef _WIN32

// Makes missing parent folders first, since opening a stream creates none. The unnamed stream
// closes at the end of the statement, so callers can resize the file or set its time straight
// afterwards.
void write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A Wine prefix with drive C: and, when `withKey`, the game's key (32-bit
// view) naming C:\Games\Duskmoor, whose SAVE folder holds `saves`.
void makePrefix(const fs::path& prefix, bool withKey = true, const std::vector<std::string>& saves = {"SAVE1.sav"})
{
    // Saves are plain text, not real savegames: these tests look at names, sizes and times, never
    // at a title.
    const fixtures::WinePrefix wine(prefix);
    const fs::path save = wine.folder("drive_c/Games/Duskmoor/SAVE");
    for (const std::string& s : saves)
        write(save / s, "savegame");
    if (withKey)
        wine.writeInstallPath(R"(C:\Games\Duskmoor)");
    else
        wine.writeRegistry("");
}

// Writes the list with one numbered block for each library, the position in the vector being its
// key: two libraries give "0" and "1". Paths go in unescaped, so they must hold no quote or
// backslash. The app number 1234 is written for each library, whatever prefixes it really holds.
std::string libraryFolders(const std::vector<fs::path>& libraries)
{
    std::string vdf = "\"libraryfolders\"\n{\n";
    for (std::size_t i = 0; i < libraries.size(); ++i)
        vdf += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + platform::fromPath(libraries[i])
               + "\"\n\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"1234\"\t\t\"4096\"\n\t\t}\n\t}\n";
    return vdf + "}\n";
}

struct Expected {
    std::string label;
    Source source;
    std::string prefix; // below the home folder
};

// One home folder and what the search must report for it. build gets an existing, empty home and
// fills it.
struct HomeCase {
    const char* name;
    std::function<void(const fs::path& home)> build;
    // Complete and in order: an extra, missing or swapped installation fails the case.
    std::vector<Expected> found;
    std::vector<std::string> notes; // each must be part of a place looked at and its outcome
};

// Each case gets its own home, so cases can reuse the same paths. To add one, give the builder,
// the full list of installations, and those notes worth pinning down.
std::vector<HomeCase> homeCases()
{
    return {
        {"nothing anywhere", [](const fs::path&) {}, {},
         {"~/.wine (Wine (~/.wine)): does not exist", "~/.local/share/Steam: does not exist",
          "~/.config/lutris/games: does not exist", "~/.PlayOnLinux/wineprefix: does not exist"}},
        {"plain Wine prefix", [](const fs::path& h) { makePrefix(h / ".wine"); },
         {{"Wine (~/.wine)", Source::registry, ".wine"}}, {}},
        {"two Steam libraries, native, one reached twice",
         [](const fs::path& h) {
             const fs::path steam = h / ".local/share/Steam";
             const fs::path second = h / "Spiele Ü/Steam Library";
             write(steam / "steamapps/libraryfolders.vdf", libraryFolders({steam, second}));
             fs::create_directories(h / ".steam");
             // Makes the same Steam reachable by two paths. Its prefixes must be listed once, and
             // the second path must be noted as already looked at. The link's parent folder has to
             // exist before this call.
             fs::create_directory_symlink(steam, h / ".steam/steam");
             makePrefix(steam / "steamapps/compatdata/1234/pfx");
             // A prefix without the game's key gives no installation, only a note saying why.
             makePrefix(steam / "steamapps/compatdata/999/pfx", false);
             makePrefix(second / "steamapps/compatdata/5678/pfx");
             // Has the key and a savegame, yet is missing from the expected list: a compatdata
             // folder whose name is not a number is no Steam prefix.
             makePrefix(steam / "steamapps/compatdata/notes/pfx");
         },
         {{"Steam 1234", Source::steam, ".local/share/Steam/steamapps/compatdata/1234/pfx"},
          {"Steam 5678", Source::steam, "Spiele Ü/Steam Library/steamapps/compatdata/5678/pfx"}},
         {"compatdata/999/pfx (Steam 999): the game's key is not in its system.reg",
          "~/.steam/steam: the same Steam as one looked at before"}},
        {"Steam games named by their manifests, games added to Steam by its shortcuts",
         [](const fs::path& h) {
             const fs::path steam = h / ".local/share/Steam";
             const fs::path second = h / "Spiele Ü/Steam Library";
             // The first library's prefixes are expected before the second's, which is why 5678
             // comes last in the list.
             write(steam / "steamapps/libraryfolders.vdf", libraryFolders({steam, second}));
             makePrefix(steam / "steamapps/compatdata/1234/pfx");
             write(steam / "steamapps/appmanifest_1234.acf", steamfiles::appManifest("1234", "Duskmoor"));
             // Two games of one name (a demo and the game) are told apart by their numbers.
             makePrefix(second / "steamapps/compatdata/5678/pfx");
             write(second / "steamapps/appmanifest_5678.acf", steamfiles::appManifest("5678", "Duskmoor"));
             makePrefix(steam / "steamapps/compatdata/2468/pfx");
             // Control characters in a name must not reach the label: the tab becomes a space and
             // the newline at the end is dropped, giving "Duskmoor Gold". That name is unique
             // here, so no number follows it.
             write(steam / "steamapps/appmanifest_2468.acf", steamfiles::appManifest("2468", "Duskmoor\tGold\n"));
             // No manifest for this one, so the name has to come from the shortcuts file. The
             // number is above 2147483647 and would turn negative if read as a signed 32-bit
             // value. It is also expected before 4444, so the folders are ordered as text, not by
             // value.
             makePrefix(steam / "steamapps/compatdata/3512887610/pfx");
             makePrefix(steam / "steamapps/compatdata/4444/pfx");
             write(steam / "steamapps/appmanifest_4444.acf", "\"AppState\"\n{\n\t\"name\" \"cut");
             write(steam / "userdata/87654321/config/shortcuts.vdf",
                   steamfiles::BinaryVdf()
                       .open("shortcuts")
                       .shortcut(0, 3512887610u, "Duskmoor (GOG)")
                       .shortcut(1, 4444, "Not this one")
                       .close()
                       .close()
                       .bytes());
         },
         {{"Steam: Duskmoor (1234)", Source::steam, ".local/share/Steam/steamapps/compatdata/1234/pfx"},
          {"Steam: Duskmoor Gold", Source::steam, ".local/share/Steam/steamapps/compatdata/2468/pfx"},
          {"Steam: Duskmoor (GOG)", Source::steam, ".local/share/Steam/steamapps/compatdata/3512887610/pfx"},
          {"Steam: Not this one", Source::steam, ".local/share/Steam/steamapps/compatdata/4444/pfx"},
          {"Steam: Duskmoor (5678)", Source::steam, "Spiele Ü/Steam Library/steamapps/compatdata/5678/pfx"}},
         {"appmanifest_4444.acf: cannot be read: line 3: unterminated quoted text"}},
        {"a shortcuts file that cannot be read leaves the number",
         [](const fs::path& h) {
             const fs::path steam = h / ".local/share/Steam";
             makePrefix(steam / "steamapps/compatdata/3512887610/pfx");
             // The length is passed because the text holds NUL bytes, which would otherwise end it
             // at once. One NUL, nine letters and two NULs make 12 bytes, so the "0" sits at byte
             // 12, the place named in the note. It is added as a separate literal because "\x000"
             // would be read as one escape.
             write(steam / "userdata/1/config/shortcuts.vdf", std::string("\x00shortcuts\x00\x00", 12) + "0");
         },
         {{"Steam 3512887610", Source::steam, ".local/share/Steam/steamapps/compatdata/3512887610/pfx"}},
         {"userdata/1/config/shortcuts.vdf: cannot be read: byte 12: a text without its closing NUL"}},
        {"Steam as a Flatpak, old library list",
         [](const fs::path& h) {
             const fs::path steam = h / ".var/app/com.valvesoftware.Steam/.local/share/Steam";
             // The older layout gives the path directly as the value of a numbered key, without a
             // block around it. TimeNextStatsReport stands beside the libraries and must not be
             // taken for one.
             write(steam / "steamapps/libraryfolders.vdf",
                   "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1700000000\"\n\t\"1\"\t\t\""
                       + platform::fromPath(h / "mnt/games") + "\"\n}\n");
             makePrefix(h / "mnt/games/steamapps/compatdata/4321/pfx");
         },
         {{"Steam 4321", Source::steam, "mnt/games/steamapps/compatdata/4321/pfx"}}, {}},
        {"a Lutris game, also in the default folder",
         [](const fs::path& h) {
             // The file holds no name of its own, yet the label must be "Duskmoor" and not the
             // prefix folder's "düsk moor".
             write(h / ".config/lutris/games/duskmoor-1699999999.yml",
                   "game:\n  exe: " + platform::fromPath(h) + "/Games/düsk moor/drive_c/Games/Duskmoor/DUSK.EXE\n"
                   "  prefix: " + platform::fromPath(h) + "/Games/düsk moor\nsystem: {}\nwine:\n  version: lutris-7\n");
             // This prefix is reached twice, through the file above and through the Games folder
             // in the home. The first finding gives the installation and its label; the second
             // leaves only the "same prefix" note.
             makePrefix(h / "Games/düsk moor");
             // A game that runs without Wine has no prefix, so it is passed over with a note.
             write(h / ".config/lutris/games/other-1.yml", "game:\n  exe: /usr/bin/true\n");
         },
         {{"Lutris: Duskmoor", Source::lutris, "Games/düsk moor"}},
         {"other-1.yml: names no game: prefix:", "(Lutris: düsk moor): the same prefix as Lutris: Duskmoor"}},
        {"a Lutris game named in its file",
         [](const fs::path& h) {
             write(h / ".config/lutris/games/duskmoor-gog-edition-1699999999.yml",
                   "game:\n  prefix: " + platform::fromPath(h) + "/Games/gog\nname: \"Duskmoor \\u2013 Die R\\xFCckkehr\"\n"
                   "game_slug: duskmoor-gog-edition\nrunner: wine\n");
             makePrefix(h / "Games/gog");
         },
         {{"Lutris: Duskmoor \u2013 Die R\u00fcckkehr", Source::lutris, "Games/gog"}}, {}},
        // One line that merges a mapping into itself, in a Lutris file and in
        // a bottle's file: each is passed over and named, the rest is found.
        {"a Lutris file and a bottle's file that merge into themselves",
         [](const fs::path& h) {
             write(h / ".config/lutris/games/x.yml", "game: &g {<<: *g}\n");
             makePrefix(h / ".local/share/bottles/bottles/Duskmoor");
             write(h / ".local/share/bottles/bottles/Duskmoor/bottle.yml", "Name: &n {<<: *n}\n");
         },
         {{"Bottles: Duskmoor", Source::bottles, ".local/share/bottles/bottles/Duskmoor"}},
         {"x.yml: cannot be read: line 1: an alias or merge that holds itself",
          "Duskmoor/bottle.yml: cannot be read: line 1: an alias or merge that holds itself"}},
        // Names that would break a line or turn the text around.
        {"names with controls, direction overrides and no end",
         [](const fs::path& h) {
             makePrefix(h / ".local/share/bottles/bottles/b1");
             write(h / ".local/share/bottles/bottles/b1/bottle.yml", "Name: \"Dusk\\nmoor \\u202Eexe.txt\"\n");
             makePrefix(h / ".local/share/bottles/bottles/b2");
             // Three million letters exceed the limit of 65536 bytes, so the file counts as
             // unreadable. The bottle itself is still found and takes its folder's name, b2.
             write(h / ".local/share/bottles/bottles/b2/bottle.yml", "Name: " + std::string(3000000, 'x') + "\n");
         },
         {{"Bottles: Dusk moor exe.txt", Source::bottles, ".local/share/bottles/bottles/b1"},
          {"Bottles: b2", Source::bottles, ".local/share/bottles/bottles/b2"}},
         {"b2/bottle.yml: cannot be read: line 1: a name or value longer than 65536 bytes"}},
        {"a Heroic game, native",
         [](const fs::path& h) {
             // The game's number is one key among others: "version" and "explicit" hold no object
             // and must be passed over. No title is given, so the label is the last folder of
             // winePrefix.
             write(h / ".config/heroic/GamesConfig/1207658924.json",
                   "{\n  \"1207658924\": {\n    \"autoInstallDxvk\": true,\n    \"winePrefix\": \""
                       + platform::fromPath(h) + "/Games/Heroic/Prefixes/Duskmoor\",\n    \"wineVersion\": {\"bin\": \"/usr/bin/wine\", "
                       "\"name\": \"Wine Default\", \"type\": \"wine\"}\n  },\n  \"version\": \"v0\",\n  \"explicit\": true\n}\n");
             makePrefix(h / "Games/Heroic/Prefixes/Duskmoor");
         },
         {{"Heroic: Duskmoor", Source::heroic, "Games/Heroic/Prefixes/Duskmoor"}}, {}},
        {"a Heroic game, Flatpak, prefix written with ~",
         [](const fs::path& h) {
             // The ~ has to be replaced by the home under test, not by the home of whoever runs
             // the tests.
             write(h / ".var/app/com.heroicgameslauncher.hgl/config/heroic/GamesConfig/abc.json",
                   R"({"abc": {"winePrefix": "~/Spiele/Dusk Moor"}, "version": "v0"})");
             makePrefix(h / "Spiele/Dusk Moor");
         },
         {{"Heroic: Dusk Moor", Source::heroic, "Spiele/Dusk Moor"}}, {}},
        {"a bottle, native and Flatpak",
         [](const fs::path& h) {
             makePrefix(h / ".local/share/bottles/bottles/Duskmoor");
             // The name in bottle.yml wins over the folder's name: the label says Düstermoor while
             // the folder is Duskmoor. The second bottle has no such file and is labelled by its
             // folder, Games.
             write(h / ".local/share/bottles/bottles/Duskmoor/bottle.yml", "Arch: win64\nName: Düstermoor\nRunner: soda\n");
             makePrefix(h / ".var/app/com.usebottles.bottles/data/bottles/bottles/Games");
         },
         {{"Bottles: Düstermoor", Source::bottles, ".local/share/bottles/bottles/Duskmoor"},
          {"Bottles: Games", Source::bottles, ".var/app/com.usebottles.bottles/data/bottles/bottles/Games"}}, {}},
        {"PlayOnLinux and CrossOver",
         [](const fs::path& h) {
             makePrefix(h / ".PlayOnLinux/wineprefix/Duskmoor");
             makePrefix(h / ".PlayOnLinux/wineprefix/Other", false);
             makePrefix(h / ".cxoffice/Duskmoor");
         },
         {{"PlayOnLinux: Duskmoor", Source::playOnLinux, ".PlayOnLinux/wineprefix/Duskmoor"},
          {"CrossOver: Duskmoor", Source::crossOver, ".cxoffice/Duskmoor"}},
         {"(PlayOnLinux: Other): the game's key is not in its system.reg"}},
        {"every source, in order",
         [](const fs::path& h) {
             // One prefix for each launcher, with no launcher files beside them, so they are found
             // by their usual folders alone and labelled by number or folder name. Steam's own
             // folder is searched even though its library list is missing, which is only noted.
             makePrefix(h / ".wine");
             makePrefix(h / ".local/share/Steam/steamapps/compatdata/1234/pfx");
             makePrefix(h / "Games/duskmoor");
             makePrefix(h / "Games/Heroic/Prefixes/default/Duskmoor");
             makePrefix(h / ".local/share/bottles/bottles/Duskmoor");
             makePrefix(h / ".PlayOnLinux/wineprefix/Duskmoor");
             makePrefix(h / ".cxoffice/Duskmoor");
         },
         {{"Wine (~/.wine)", Source::registry, ".wine"},
          {"Steam 1234", Source::steam, ".local/share/Steam/steamapps/compatdata/1234/pfx"},
          {"Lutris: duskmoor", Source::lutris, "Games/duskmoor"},
          {"Heroic: Duskmoor", Source::heroic, "Games/Heroic/Prefixes/default/Duskmoor"},
          {"Bottles: Duskmoor", Source::bottles, ".local/share/bottles/bottles/Duskmoor"},
          {"PlayOnLinux: Duskmoor", Source::playOnLinux, ".PlayOnLinux/wineprefix/Duskmoor"},
          {"CrossOver: Duskmoor", Source::crossOver, ".cxoffice/Duskmoor"}},
         {"~/.local/share/Steam/steamapps/libraryfolders.vdf: no such file or directory"}},
        {"broken VDF and JSON, huge file",
         [](const fs::path& h) {
             write(h / ".local/share/Steam/steamapps/libraryfolders.vdf", "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\" \"/x");
             makePrefix(h / ".local/share/Steam/steamapps/compatdata/1234/pfx");
             write(h / ".config/heroic/GamesConfig/broken.json", "{\"abc\": {\"winePrefix\": ");
             write(h / ".config/lutris/games/huge.yml", "");
             // 64u << 20 is 67108864, the size in the note. Growing an empty file saves writing 64
             // MiB of text, as the size alone must be enough to refuse it.
             fs::resize_file(h / ".config/lutris/games/huge.yml", 64u << 20);
         },
         {{"Steam 1234", Source::steam, ".local/share/Steam/steamapps/compatdata/1234/pfx"}},
         {"libraryfolders.vdf: cannot be read: line 5: unterminated quoted text",
          "broken.json: cannot be read: not readable as JSON (nlohmann-json: ", "huge.yml: too large (67108864 bytes)"}},
        {"link loops, a link to nowhere, a registry that is a folder",
         [](const fs::path& h) {
             fs::create_directories(h / ".local/share/Steam/steamapps/compatdata");
             // The target is relative to the link's own folder, so the link points to itself.
             // Following it fails with an error, which must end up in the notes and not stop the
             // search.
             fs::create_directory_symlink("1111", h / ".local/share/Steam/steamapps/compatdata/1111");
             fs::create_directories(h / ".PlayOnLinux/wineprefix");
             fs::create_directory_symlink("Loop", h / ".PlayOnLinux/wineprefix/Loop");
             fs::create_directory_symlink("/nonexistent/prefix", h / ".PlayOnLinux/wineprefix/Gone");
             makePrefix(h / ".cxoffice/Odd");
             // makePrefix has written system.reg as a file, so it must go before a folder can take
             // its name.
             fs::remove(h / ".cxoffice/Odd/system.reg");
             fs::create_directory(h / ".cxoffice/Odd/system.reg");
             // A good prefix beside the odd one shows that the search carries on after a failure.
             makePrefix(h / ".cxoffice/Duskmoor");
         },
         {{"CrossOver: Duskmoor", Source::crossOver, ".cxoffice/Duskmoor"}},
         {"(Steam 1111): too many levels of symbolic links", "(PlayOnLinux: Loop): too many levels of symbolic links",
          "(PlayOnLinux: Gone): a link that leads nowhere", "(CrossOver: Odd): system.reg: is a directory"}},
        {"the key's name across two stretches of the search, a huge registry",
         [](const fs::path& h) {
             makePrefix(h / ".wine");
             const std::string head = "WINE REGISTRY Version 2\n";
             // The value as UTF-16 bytes, so that the name is in the file only once.
             std::string value = "hex(2):";
             // Each character becomes two bytes, low byte first: 'C' gives "43,00,". That is six
             // characters and the closing NUL, which fit in the eight of the buffer. The "00,00"
             // added to the key below ends the text.
             for (const char c : std::string("C:\\Games\\Duskmoor")) {
                 char byte[8];
                 std::snprintf(byte, sizeof byte, "%02x,00,", static_cast<unsigned char>(c));
                 value += byte;
             }
             const std::string key = "[Software\\\\Wow6432Node\\\\Corvant\\\\DUSKMOOR] 1700000000\n"
                                     "\"INSTALL_PATH\"=" + value + "00,00\n";
             // "DUSKMOOR" starts 3 bytes before the first 1 MiB ends.
             const std::size_t padding = (1u << 20) - 3 - head.size() - key.find("DUSKMOOR") - 2;
             // The 2 taken off the padding stands for the ";" and the line break around it. With
             // 24 bytes of head and the name at offset 33 in the key, the padding is 1048514, and
             // 24 + 1 + 1048514 + 1 + 33 = 1048573, three short of 1048576. "DUS" thus falls in
             // the first stretch and "KMOOR" in the next. Changing head or key keeps this true, as
             // both are measured.
             write(h / ".wine/system.reg", head + ";" + std::string(padding, 'x') + "\n" + key);
             makePrefix(h / ".cxoffice/Huge");
             // One byte over 256 MiB. Growing the file keeps the key at its start, so the prefix
             // can be refused for its size only.
             fs::resize_file(h / ".cxoffice/Huge/system.reg", (256u << 20) + 1);
         },
         {{"Wine (~/.wine)", Source::registry, ".wine"}},
         {"(CrossOver: Huge): system.reg is too large (268435457 bytes)"}},
        {"a relative Steam library and a byte-order mark",
         [](const fs::path& h) {
             const fs::path steam = h / ".local/share/Steam";
             // The three bytes before the first quote are the UTF-8 byte-order mark, which must be
             // skipped. "Bibliothek" is no absolute path and has to be taken from the Steam
             // folder, not from the current folder of the test.
             write(steam / "steamapps/libraryfolders.vdf",
                   "\xEF\xBB\xBF\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"Bibliothek\"\n\t}\n}\n");
             makePrefix(steam / "Bibliothek/steamapps/compatdata/2222/pfx");
         },
         {{"Steam 2222", Source::steam, ".local/share/Steam/Bibliothek/steamapps/compatdata/2222/pfx"}}, {}},
        {"more Lutris files than are read",
         [](const fs::path& h) {
             // One file more than the 4096 that are read. The files name no prefix, so the result
             // is empty whichever one is left out.
             for (int i = 0; i < 4097; ++i)
                 write(h / ".config/lutris/games" / ("game-" + std::to_string(i) + ".yml"), "game:\n  exe: x\n");
         },
         {}, {"~/.config/lutris/games: more than 4096 entries; the rest not looked at"}},
        {"a prefix whose SAVE folder is missing",
         [](const fs::path& h) {
             makePrefix(h / ".wine");
             // The key still names the install folder, so the prefix gets as far as the check of
             // the SAVE folder and fails there. The note is cut at the opening quote because a
             // path that differs from run to run follows.
             fs::remove_all(h / ".wine/drive_c/Games/Duskmoor/SAVE");
         },
         {}, {"Wine (~/.wine)): its SAVE folder '"}},
    };
}

// Joins place and outcome into one line each, so a note in a case can reach from the end of a
// place into its outcome.
std::string looked(const discovery::Discovery& d)
{
    std::string text;
    for (const discovery::PlaceLooked& p : d.looked)
        text += p.place + ": " + p.outcome + "\n";
    return text;
}

#endif

} // namespace

#ifndef _WIN32

TEST(Installations, HomeFolders)
{
    for (const HomeCase& c : homeCases()) {
        SCOPED_TRACE(c.name);
        fixtures::TempDir dir;
        // The space and the letter beyond ASCII put each case through the handling of such paths.
        const fs::path home = platform::toPath(dir.path()) / "home Ü";
        fs::create_directories(home);
        c.build(home);
        discovery::DiscoveryOptions options;
        options.home = platform::fromPath(home);
        // Set for each case, also where no .wine is built; the search then has to report it as
        // missing. Passing both folders in the options points the search at the temporary home.
        options.currentPrefix = platform::fromPath(home / ".wine");
        const discovery::Discovery found = discovery::discoverInstallations(options);
        const std::string notes = looked(found);
        // Adds what was looked at to the message of a failure further down, which is often enough
        // to see why a prefix was missed.
        SCOPED_TRACE(notes);
        // Guards the indexing below. A mismatch ends the whole test, so the cases after it do not
        // run.
        ASSERT_EQ(found.installations.size(), c.found.size());
        for (std::size_t i = 0; i < c.found.size(); ++i) {
            const Installation& inst = found.installations[i];
            EXPECT_EQ(inst.label, c.found[i].label);
            EXPECT_EQ(inst.source, c.found[i].source);
            // The path as Windows sees it, taken from the registry, while saveFolder is the
            // matching path on the host.
            EXPECT_EQ(inst.installPath, "C:\\Games\\Duskmoor");
            // Links are resolved in the reported folder, so the expected path is made canonical as
            // well.
            EXPECT_EQ(inst.saveFolder,
                      platform::fromPath(fs::canonical(home / platform::toPath(c.found[i].prefix) / "drive_c/Games/Duskmoor/SAVE")));
            // makePrefix puts one savegame into each prefix by default, and no case here asks for
            // others.
            ASSERT_EQ(inst.savegames.size(), 1u);
            EXPECT_EQ(inst.savegames[0].name, "SAVE1.sav");
        }
        for (const std::string& note : c.notes)
            EXPECT_NE(notes.find(note), std::string::npos) << note;
        // Every place that gave nothing says why.
        for (const discovery::PlaceLooked& p : found.looked)
            EXPECT_FALSE(p.outcome.empty()) << p.place;
    }
}

TEST(Installations, SavegamesNewestFirst)
{
    fixtures::TempDir dir;
    const fs::path folder = platform::toPath(dir.path());
    // Writes a file of the given size and sets its time back by age hours, so the order does not
    // depend on how fast the files are written.
    const auto save = [&](const std::string& name, std::size_t size, int age) {
        write(folder / name, std::string(size, 'x'));
        fs::last_write_time(folder / name, fs::file_time_type::clock::now() - std::chrono::hours(age));
    };
    save("SAVE1.sav", 10, 3);
    // The ending must match whatever its case. At one hour old this is the newest savegame, so it
    // comes first, ahead of SAVE3.sav at two hours and SAVE1.sav at three.
    save("save2.SAV", 20, 1);
    save("SAVE3.sav", 30, 2);
    // With age 0 the backup would head the list if ".sav" anywhere in the name were enough. The
    // text file is just as new and must be left out too.
    save("SAVE3.sav.20261215T032405Z-1.bak", 5, 0);
    save("notes.txt", 5, 0);
    // A folder is no savegame, even with the right ending.
    fs::create_directory(folder / "DIR.sav");
    const std::vector<discovery::SavegameFile> files = discovery::savegamesIn(dir.path());
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "save2.SAV");
    EXPECT_EQ(files[0].size, 20u);
    EXPECT_EQ(files[1].name, "SAVE3.sav");
    EXPECT_EQ(files[2].name, "SAVE1.sav");
    EXPECT_GT(files[0].modified, files[1].modified);
    EXPECT_EQ(files[0].path, platform::fromPath(folder / "save2.SAV"));
}

#endif

TEST(Installations, VirtualStoreTwin)
{
    const std::string appData = "C:\\Users\\Ümit\\AppData\\Local";
    // The twin is the local application data folder, then VirtualStore, then the path without its
    // drive.
    EXPECT_EQ(discovery::virtualStoreTwin(appData, "C:\\Program Files (x86)\\Duskmoor\\SAVE"),
              "C:\\Users\\Ümit\\AppData\\Local\\VirtualStore\\Program Files (x86)\\Duskmoor\\SAVE");
    // Other spellings give the same form: the backslash at the end of appData is not doubled,
    // forward slashes become backslashes, and the drive letter is dropped whatever it is.
    EXPECT_EQ(discovery::virtualStoreTwin(appData + "\\", "d:/Games/SAVE"),
              "C:\\Users\\Ümit\\AppData\\Local\\VirtualStore\\Games\\SAVE");
    // Without a drive letter there is no twin, which holds for a network path and for a relative
    // one. An empty application data folder gives none either.
    EXPECT_EQ(discovery::virtualStoreTwin(appData, "\\\\server\\share\\SAVE"), std::nullopt);
    EXPECT_EQ(discovery::virtualStoreTwin(appData, "Games\\SAVE"), std::nullopt);
    EXPECT_EQ(discovery::virtualStoreTwin("", "C:\\Games\\SAVE"), std::nullopt);
}

// The order of preference is the registry's folder or its twin, then the folder with the newest
// savegame, then an installation without savegames, and last the folder loaded from before.
TEST(Installations, StartFolder)
{
    // Builds an installation with one savegame of time newest, or with none when newest is 0. The
    // times are small made-up numbers, as only their order matters.
    const auto inst = [](Source source, const std::string& folder, std::time_t newest, const std::string& install = "C:\\G") {
        Installation i;
        i.source = source;
        i.saveFolder = folder;
        i.installPath = install;
        if (newest != 0)
            i.savegames.push_back({folder + "/SAVE1.sav", "SAVE1.sav", 1, newest});
        return i;
    };
    // A folder that really exists, since the last folder counts only while it is there: the case
    // with "/gone" added to the same path gives no start folder.
    fixtures::TempDir last;
    struct Case {
        const char* name;
        std::vector<Installation> found;
        std::string lastLoaded;
        std::optional<std::string> start;
    };
    // Twin and registry entry belong together by installPath. With the same C:\G the twin wins
    // although its savegame is older, 5 against 9; with C:\H it is ignored although it is newer.
    // Without a registry entry the newest time decides, so lutris with 9 beats 7 and 5.
    const Case cases[] = {
        {"the registry's folder with savegames", {inst(Source::registry, "reg", 5), inst(Source::steam, "steam", 9)}, last.path(), "reg"},
        {"its VirtualStore twin with savegames", {inst(Source::registry, "reg", 9), inst(Source::virtualStore, "twin", 5)}, "", "twin"},
        {"an empty twin", {inst(Source::registry, "reg", 5), inst(Source::virtualStore, "twin", 0)}, "", "reg"},
        {"a twin of another install folder", {inst(Source::registry, "reg", 5), inst(Source::virtualStore, "twin", 9, "C:\\H")}, "", "reg"},
        {"no key: the newest savegame", {inst(Source::steam, "steam", 5), inst(Source::lutris, "lutris", 9), inst(Source::bottles, "b", 7)}, "", "lutris"},
        {"registry folder empty: the newest savegame", {inst(Source::registry, "reg", 0), inst(Source::heroic, "heroic", 2)}, "", "heroic"},
        {"no savegames anywhere: the registry's folder", {inst(Source::steam, "steam", 0), inst(Source::registry, "reg", 0)}, "", "reg"},
        {"no savegames, no registry", {inst(Source::steam, "steam", 0)}, last.path(), "steam"},
        {"nothing found: the last savegame's folder", {}, last.path(), last.path()},
        {"nothing found, last folder gone", {}, last.path() + "/gone", std::nullopt},
        {"nothing at all", {}, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty optional means there is no folder to suggest, which differs from an empty path.
        EXPECT_EQ(discovery::startFolder(c.found, c.lastLoaded), c.start);
    }
}
