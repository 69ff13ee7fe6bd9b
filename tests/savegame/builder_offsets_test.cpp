// The test savegames against the format's own table, written here with
// literal numbers: a wrong offset or width in the code's layout would
// otherwise agree with itself through a builder that uses it.

#include "tests/fixtures/savegamebuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

using fixtures::Bytes;
using fixtures::SavegameBuilder;
using sheet::StatCode;

struct FieldAt {
    StatCode code;
    int offset;       // in the 112-byte record that starts at the name
    int width12;      // bytes in the Fighter's and the Thief's records
    int width34;      // bytes in the Monk's and the Mage's records
    bool companions;  // also in the records of slots 5 and 6
};

// Multi-byte values are little-endian.
constexpr FieldAt kFields[] = {
    {StatCode::KA, 45, 2, 2, true},  // constitution, current
    {StatCode::WA, 49, 1, 2, false}, // mental power, current
    {StatCode::ES, 61, 1, 1, false}, // food
    {StatCode::TR, 63, 1, 1, false}, // drinks
    {StatCode::GM, 65, 2, 2, false}, // gold
    {StatCode::EP, 71, 2, 2, false}, // experience
    {StatCode::GE, 75, 1, 1, false}, // dexterity
    {StatCode::ST, 79, 1, 1, false}, // strength
    {StatCode::WI, 83, 1, 1, false}, // physical resistance
    {StatCode::KG, 87, 2, 2, true},  // constitution, maximum
    {StatCode::IN, 91, 1, 1, false}, // intelligence
    {StatCode::AU, 95, 1, 1, false}, // charisma
    {StatCode::WE, 99, 1, 1, false}, // wisdom
    {StatCode::WG, 101, 1, 2, false}, // mental power, maximum
    {StatCode::AT, 103, 1, 1, false}, // attack
    {StatCode::PA, 105, 1, 1, false}, // parry
};

// Each field of each slot, written with a value whose two bytes differ from
// each other and from what was there, lands at its offset with its width and
// nowhere else in the file; a field a slot does not have is refused.
TEST(BuilderOffsets, RecordFieldsLandWhereTheFormatPutsThem)
{
    for (int slot = 1; slot <= 6; ++slot) {
        for (const FieldAt& f : kFields) {
            SCOPED_TRACE("slot " + std::to_string(slot) + ", offset " + std::to_string(f.offset));
            const bool present = slot <= 4 || f.companions;
            SavegameBuilder b;
            if (!present) {
                EXPECT_THROW(b.stat(slot, f.code, 0x1234), std::invalid_argument);
                continue;
            }
            const auto width = static_cast<std::size_t>(slot <= 2 ? f.width12 : f.width34);
            const Bytes before = b.build();
            b.stat(slot, f.code, 0xA7C5);
            const Bytes after = b.build();
            ASSERT_EQ(after.size(), before.size());
            const std::size_t field = static_cast<std::size_t>(b.positionOf(slot) + f.offset);
            EXPECT_EQ(after[field], 0xC5);
            if (width == 2) {
                EXPECT_EQ(after[field + 1], 0xA7);
            }
            for (std::size_t i = 0; i < after.size(); ++i) {
                const bool inField = i >= field && i < field + width;
                if (!inField) {
                    EXPECT_EQ(after[i], before[i]) << "file byte " << i;
                }
            }
        }
    }
}

// The texts at their fixed offsets, and after each main character's record
// the Strength byte at P + 1091 (three times the Strength), three bytes left
// alone, and from P + 1095 one block of 27 non-zero bytes per point.
TEST(BuilderOffsets, HeaderTextsAndStrengthRunSitWhereTheFormatPutsThem)
{
    SavegameBuilder b;
    b.title("Im Moor").playerName("Rowan").playerPlays(0);
    const int strengths[] = {0, 13, 3, 1, 20};
    for (int slot = 1; slot <= 4; ++slot)
        b.strength(slot, strengths[slot]);
    const Bytes out = b.build();
    const auto text = [&](std::size_t at) { return std::string(reinterpret_cast<const char*>(&out[at])); };
    EXPECT_EQ(text(81), "Im Moor");
    EXPECT_EQ(text(373), "Rowan");
    for (int slot = 1; slot <= 4; ++slot) {
        SCOPED_TRACE(slot);
        const std::size_t p = static_cast<std::size_t>(b.positionOf(slot));
        const std::size_t run = p + 1095;
        const std::size_t end = run + 27 * static_cast<std::size_t>(strengths[slot]);
        EXPECT_EQ(out[p + 79], strengths[slot]);
        EXPECT_EQ(out[p + 1091], 3 * strengths[slot]);
        for (std::size_t i = run; i < end; ++i)
            ASSERT_NE(out[i], 0) << "byte " << i - run << " of the run";
        EXPECT_EQ(b.insertionPoint(slot), static_cast<std::int32_t>(end));
    }
    // Each character's search name at its position, as the format lists them.
    const char* const names[] = {"galvek", "tessel", "brega", "MIRELA", "hadro", "venka"};
    for (int slot = 1; slot <= 6; ++slot)
        EXPECT_EQ(text(static_cast<std::size_t>(b.positionOf(slot))), names[slot - 1]) << "slot " << slot;
}

} // namespace
