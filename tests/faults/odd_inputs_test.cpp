// Savegames at the edges of what loading takes, each loaded after a good
// savegame and then saved with an edit: what ends up on disk, in the odd file
// and in the good one. (How loading reads them is in tests/savegame/load_test.cpp.)

#include "tests/fixtures/demo.h"
#include "tests/savegame/session.h"

#include "base/errors.h"
#include "savegame/backup.h"

#include <functional>
#include <map>

using fixtures::Bytes;
using fixtures::SavegameBuilder;
using testing_support::expectedFile;
using fixtures::TestSession;

namespace {

struct OddCase {
    const char* label;
    SavegameBuilder savegame;
    bool loads;
    std::vector<std::pair<const char*, const char*>> typed; // field, text
    bool saves;
    // The bytes a save writes, from the savegame as built.
    std::function<Bytes(const SavegameBuilder&, const Bytes&)> saved;
};

std::size_t at(const SavegameBuilder& b, int slot, int offset)
{
    return static_cast<std::size_t>(b.positionOf(slot) + offset);
}

std::vector<OddCase> oddCases()
{
    const auto size = static_cast<std::int32_t>(SavegameBuilder().build().size());
    const auto unchanged = [](const SavegameBuilder&, const Bytes& original) { return original; };
    SavegameBuilder cutRun;
    cutRun.position(5, 1000).position(6, 1200).size(cutRun.insertionPoint(2) - 1); // the Thief's run cut by a byte
    SavegameBuilder overlapping;
    overlapping.position(6, overlapping.positionOf(5) + 50); // Venka's record starts inside Hadro's
    SavegameBuilder noMainNames;
    noMainNames.playerName("Kestrel").omitName(1).omitName(2).omitName(3).omitName(4);

    return {
        {"a name 111 bytes before the end", SavegameBuilder().position(6, size - 111).size(size), false, {}, false,
         unchanged},
        {"a name that ends with the file", SavegameBuilder().position(6, size - 5).size(size), false, {}, false,
         unchanged},
        {"a Strength run one byte past the end", cutRun, true, {{"EP2", "5"}}, false, unchanged},
        {"a title of 99 characters", SavegameBuilder().title(std::string(99, 'T')), true, {{"ST1", "15"}}, true,
         [](const SavegameBuilder& b, const Bytes& o) {
             return expectedFile(o, {{at(b, 1, 79), 15}, {at(b, 1, 1091), 45}},
                                 {{static_cast<std::size_t>(b.insertionPoint(1)), 27}});
         }},
        {"a title of 100 characters", SavegameBuilder().title(std::string(100, 'T')), false, {}, false, unchanged},
        {"an empty player's name: the Mage is the player's", SavegameBuilder().playerName(""), true,
         {{"ST4", "10"}}, true,
         [](const SavegameBuilder& b, const Bytes& o) {
             return expectedFile(o, {{at(b, 4, 79), 10}, {at(b, 4, 1091), 30}},
                                 {{static_cast<std::size_t>(b.insertionPoint(4)), 27}});
         }},
        // Fighter, Thief and Monk all fall back to position 8, inside the header;
        // the Monk's record is written last there.
        {"all four main names missing", noMainNames, true, {{"EP1", "11"}, {"EP3", "33"}}, true,
         [](const SavegameBuilder&, const Bytes& o) { return expectedFile(o, {{8 + 71, 33}, {8 + 72, 0}}, {}); }},
        // The player's Mage gains a point, but the three others lie before her
        // at one position: no order in which the blocks could go in.
        {"all four main names missing, and the Mage's Strength raised", noMainNames, true, {{"ST4", "1"}}, false,
         unchanged},
        // Where records overlap the later slot wins: Hadro's maximum lies in
        // Venka's record, which writes back the byte it loaded.
        {"records that overlap", overlapping, true, {{"KG5", "77"}, {"KA6", "12"}}, true,
         [](const SavegameBuilder& b, const Bytes& o) {
             return expectedFile(o, {{at(b, 6, 45), 12}, {at(b, 6, 46), 0}}, {});
         }},
    };
}

TEST(OddInputs, WhatASaveLeavesOnDisk)
{
    for (const OddCase& c : oddCases()) {
        SCOPED_TRACE(c.label);
        fixtures::TempDir dir;
        const std::string good = dir.file("SAVE1.sav");
        const std::string odd = dir.file("SAVE2.sav");
        const Bytes goodBytes = fixtures::demoSavegame().build();
        const Bytes oddBytes = c.savegame.build();
        fixtures::writeFile(good, goodBytes);
        fixtures::writeFile(odd, oddBytes);

        TestSession s;
        s.ReadSavegame(good);
        s.type("EP4", "123"); // an edit of the good savegame that must not reach the odd one
        bool loaded = true;
        try {
            s.ReadSavegame(odd);
        } catch (const base::RangeError&) {
            loaded = false;
        }
        ASSERT_EQ(loaded, c.loads);
        for (const auto& [field, text] : c.typed)
            s.type(field, text);

        bool saved = true;
        try {
            s.WriteSavegame();
        } catch (const base::Error&) {
            saved = false;
        }
        EXPECT_EQ(saved, c.saves);
        EXPECT_EQ(fixtures::readFile(good), goodBytes);
        EXPECT_EQ(fixtures::readFile(odd), c.saved(c.savegame, oddBytes));
        EXPECT_EQ(savegame::listBackups(good).size(), 0u);
        EXPECT_EQ(savegame::listBackups(odd).size(), saved ? 1u : 0u);
        if (saved) {
            TestSession again;
            again.ReadSavegame(odd);
            EXPECT_EQ(again.text("EP4"), s.text("EP4")) << "the edit of the good savegame reached the odd one";
        }
    }
}

} // namespace
