// The header texts that a list of savegames shows, read without loading:
// they must be what a load shows, and the errors of the texts a load's.

#include "tests/savegame/session.h"

#include "base/errors.h"
#include "savegame/header.h"

#include <filesystem>
#include <string>

using fixtures::SavegameBuilder;

TEST(SavegameHeader, TheTextsALoadShows)
{
    struct Case {
        const char* name;
        SavegameBuilder builder;
    };
    // A hex escape runs on until a character that is no hex digit. The s after \xFC and the r
    // after \xF6 are none, so each escape gives one byte.
    const Case cases[] = {
        {"ordinary", SavegameBuilder().title("Im Moor bei Graufurt, Tag 31").playerName("Kestrel")},
        {"title of 99 characters", SavegameBuilder().title(std::string(99, 'T')).playerName("Wren")},
        {"empty player's name", SavegameBuilder().title("Am Nebelsee").playerName("")},
        {"Windows-1252 bytes", SavegameBuilder().title("D\xFCstermoor").playerName("J\xF6rg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::TempDir dir;
        const std::string path = dir.file("SAVE1.sav");
        c.builder.write(path);
        fixtures::TestSession s;
        s.ReadSavegame(path);
        const savegame::SavegameHeader header = savegame::readSavegameHeader(path);
        // Compared with the session and not with the literals above: the two ways of reading are
        // held to each other, also for the Windows-1252 bytes.
        EXPECT_EQ(header.title, s.data().title());
        EXPECT_EQ(header.playerName, s.data().playerName());
    }
}

TEST(SavegameHeader, ErrorsNameTheFileAndTheReason)
{
    fixtures::TempDir dir;
    const std::string longTitle = dir.file("LONG.sav");
    SavegameBuilder().title(std::string(100, 'T')).write(longTitle);
    fixtures::TestSession s;
    std::string loadMessage;
    try {
        s.ReadSavegame(longTitle);
    } catch (const savegame::FormatError& e) {
        // Stays empty if the load does not stop; the comparison below then fails for an error that
        // has a text.
        loadMessage = e.detail();
    }
    try {
        savegame::readSavegameHeader(longTitle);
        // Reached when no exception came. It records the failure and lets the test go on with the
        // short file.
        ADD_FAILURE() << "no error";
    } catch (const savegame::FormatError& e) {
        EXPECT_EQ(e.detail(), loadMessage);
    }

    const std::string tooShort = dir.file("SHORT.sav");
    SavegameBuilder().write(tooShort);
    // The player's name starts at offset 373 and may take 14 characters and a NUL, which needs 373
    // + 15 = 388 bytes. This file ends one byte before that.
    std::filesystem::resize_file(tooShort, 387);
    try {
        savegame::readSavegameHeader(tooShort);
        ADD_FAILURE() << "no error";
    } catch (const savegame::FormatError& e) {
        EXPECT_NE(e.detail().find("SHORT.sav' is too short for a savegame (387 bytes"), std::string::npos) << e.detail();
    }
    // A missing file is told apart by the type of its error, which is not a format error.
    EXPECT_THROW(savegame::readSavegameHeader(dir.file("MISSING.sav")), base::FileAccessError);
}
