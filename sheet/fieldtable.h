#pragma once
// What a statistic is, in one table: its code, what it means, the label the
// window shows beside it, the name the command line takes, its limits and
// how many characters it takes; and the 74 fields of the character sheet made
// from that table, one per statistic and character.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sheet {

enum class StatCode { EP, GM, ES, TR, TA, GE, ST, WI, KA, KG, IN, AU, WE, WA, WG, AT, PA };

constexpr int kMainSlots = 4;    // 1 Fighter, 2 Thief, 3 Monk, 4 Mage
constexpr int kSlots = 6;        // 5 and 6 are the companions
constexpr int kFieldCount = 74;
constexpr int kStatCount = 17;

// What a field of one statistic takes.
struct Limits {
    int maxLength;              // characters the user can type
    long double minValue;       // both 0: no limits
    long double maxValue;
    long double initialValue;
    bool readOnly;
};

struct StatDef {
    StatCode code;
    std::string_view codeName;  // the field names' stem, "WI"
    std::string_view meaning;   // "Physical resistance"
    std::string_view caption;   // the window's label, "PR:"
    std::string_view name;      // the command line's name, "PR"
    std::string_view note;      // said after the limits, or empty
    int lastSlot;               // 4: main characters only; 6: the companions too
    Limits limits;
    // The Fighter and the Thief have no mental power: their fields only show 0.
    bool casterOnly;
};

// The 17 statistics in the order of StatCode.
const std::array<StatDef, kStatCount>& statTable();
const StatDef& statDef(StatCode code);

// What the statistic means, "Gold coins", and what is said after its limits
// (empty for most), in the player's language.
std::string meaningOf(const StatDef& stat);
std::string noteOf(const StatDef& stat);

// The limits of one statistic for one character (slots 1 to 6).
Limits limitsFor(const StatDef& stat, int slot);

struct FieldDef {
    std::string_view name;      // stat code and slot digit, "ST4"
    int slot;
    StatCode code;
    int maxLength;              // characters the user can type
    long double minValue;
    long double maxValue;
    long double initialValue;
    bool readOnly;
};

// Slots 1 to 4 with every statistic each, then the companions' ones.
const std::array<FieldDef, kFieldCount>& fieldTable();

std::string_view statCodeName(StatCode code);
std::optional<StatCode> statCodeFromName(std::string_view code);

// Index into fieldTable(), or nothing for a combination that has no field.
std::optional<int> fieldIndex(StatCode code, int slot);
std::optional<int> fieldIndex(std::string_view name);

} // namespace sheet
