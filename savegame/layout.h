#pragma once
// The savegame's bytes as far as the editor gives them meaning.

#include "sheet/fieldtable.h"

#include <array>
#include <cstdint>
#include <span>

namespace savegame {

constexpr std::int32_t kTitleOffset = 81;
constexpr std::int32_t kPlayerNameOffset = 373;
constexpr int kTitleBuffer = 100;      // 99 characters and the NUL
constexpr int kPlayerNameBuffer = 15;  // 14 characters and the NUL

constexpr int kRecordSize = 112;
constexpr int kStrengthOffset = 79;          // in the record
constexpr int kRestOffset = 55;              // three LE16 rest fields from here
constexpr std::int32_t kStrengthByte = 1091; // from the name: three times the Strength
constexpr std::int32_t kStrengthRun = 1095;  // from the name: one block per point of Strength
constexpr std::int32_t kBlockSize = 27;

constexpr int kFighter = 1, kThief = 2, kMonk = 3, kMage = 4;

// A Fighter's position below this one marks a Fighter whose name is not in
// the file: such a Fighter falls back to the player's name's length plus one,
// which is at most 15.
constexpr std::int32_t kLowestFighterPosition = 20;

// The main characters in the order their Strength runs lie in the file.
constexpr std::array<int, 4> kGrowthOrder{kMonk, kFighter, kMage, kThief};

// One record field shown on the sheet: its offset and its width in bytes,
// which for mental power differs between slots 1-2 and 3-4.
struct RecordField {
    sheet::StatCode code;
    int offset;
    int widthFighterThief;
    int widthMonkMage;

    int width(int slot) const { return slot <= kThief ? widthFighterThief : widthMonkMage; }
};

// The order in which loading fills the sheet and saving stores it back.
constexpr std::array<RecordField, 16> kMainRecordFields{{
    {sheet::StatCode::EP, 71, 2, 2},
    {sheet::StatCode::GM, 65, 2, 2},
    {sheet::StatCode::ES, 61, 1, 1},
    {sheet::StatCode::TR, 63, 1, 1},
    {sheet::StatCode::GE, 75, 1, 1},
    {sheet::StatCode::ST, kStrengthOffset, 1, 1},
    {sheet::StatCode::WI, 83, 1, 1},
    {sheet::StatCode::KA, 45, 2, 2},
    {sheet::StatCode::KG, 87, 2, 2},
    {sheet::StatCode::IN, 91, 1, 1},
    {sheet::StatCode::AU, 95, 1, 1},
    {sheet::StatCode::WE, 99, 1, 1},
    {sheet::StatCode::WA, 49, 1, 2},
    {sheet::StatCode::WG, 101, 1, 2},
    {sheet::StatCode::AT, 103, 1, 1},
    {sheet::StatCode::PA, 105, 1, 1},
}};

constexpr std::array<RecordField, 2> kCompanionRecordFields{{
    {sheet::StatCode::KA, 45, 2, 2},
    {sheet::StatCode::KG, 87, 2, 2},
}};

// The record fields of a slot, in load and save order.
inline std::span<const RecordField> recordFields(int slot)
{
    if (slot <= 4)
        return kMainRecordFields;
    return kCompanionRecordFields;
}

// The six characters, in slot order: the name the player knows each by,
// which the window, the command line and every message use, and the name
// the savegame holds at the start of its record, which a load searches for.
struct Character {
    const char* name;
    const char* searchName;
};

inline constexpr std::array<Character, 6> kCharacters{{
    {"Fighter", "galvek"},
    {"Thief", "tessel"},
    {"Monk", "brega"},
    {"Mage", "MIRELA"},
    {"Hadro", "hadro"},
    {"Venka", "venka"},
}};

const char* characterName(int slot); // "Fighter", ..., "Hadro", "Venka"

} // namespace savegame
