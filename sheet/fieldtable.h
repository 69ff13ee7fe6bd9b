#pragma once
// The 74 fields of the character sheet: names, limits, initial values.

#include <array>
#include <optional>
#include <string_view>

namespace sheet {

enum class StatCode { EP, GM, ES, TR, TA, GE, ST, WI, KA, KG, IN, AU, WE, WA, WG, AT, PA };

constexpr int kMainSlots = 4;    // 1 Fighter, 2 Thief, 3 Monk, 4 Mage
constexpr int kSlots = 6;        // 5 and 6 are the companions
constexpr int kFieldCount = 74;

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

const std::array<FieldDef, kFieldCount>& fieldTable();

std::string_view statCodeName(StatCode code);
std::optional<StatCode> statCodeFromName(std::string_view code);

// Index into fieldTable(), or nothing for a combination that has no field.
std::optional<int> fieldIndex(StatCode code, int slot);
std::optional<int> fieldIndex(std::string_view name);

} // namespace sheet
