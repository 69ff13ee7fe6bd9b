#include "sheet/fieldtable.h"

#include <algorithm>

namespace sheet {

const std::array<FieldDef, kFieldCount>& fieldTable()
{
    // name, slot, code, MaxLength, MinValue, MaxValue, initial value, ReadOnly
    static const std::array<FieldDef, kFieldCount> table{{
        {"EP1", 1, StatCode::EP, 3, 0, 999, 0, false},
        {"GM1", 1, StatCode::GM, 3, 0, 999, 0, false},
        {"ES1", 1, StatCode::ES, 2, 0, 20, 0, false},
        {"TR1", 1, StatCode::TR, 2, 0, 20, 0, false},
        {"TA1", 1, StatCode::TA, 2, 1, 21, 3, false},
        {"GE1", 1, StatCode::GE, 2, 1, 23, 0, false},
        {"ST1", 1, StatCode::ST, 2, 1, 23, 0, false},
        {"WI1", 1, StatCode::WI, 2, 1, 23, 0, false},
        {"KA1", 1, StatCode::KA, 4, 0, 9999, 0, false},
        {"KG1", 1, StatCode::KG, 4, 0, 9999, 0, false},
        {"IN1", 1, StatCode::IN, 2, 1, 23, 0, false},
        {"AU1", 1, StatCode::AU, 2, 1, 23, 0, false},
        {"WE1", 1, StatCode::WE, 2, 1, 23, 0, false},
        {"WA1", 1, StatCode::WA, 1, 0, 0, 0, true},
        {"WG1", 1, StatCode::WG, 1, 0, 0, 0, true},
        {"AT1", 1, StatCode::AT, 2, 1, 20, 0, false},
        {"PA1", 1, StatCode::PA, 2, 1, 20, 0, false},
        {"EP2", 2, StatCode::EP, 3, 0, 999, 0, false},
        {"GM2", 2, StatCode::GM, 3, 0, 999, 0, false},
        {"ES2", 2, StatCode::ES, 2, 0, 20, 0, false},
        {"TR2", 2, StatCode::TR, 2, 0, 20, 0, false},
        {"TA2", 2, StatCode::TA, 2, 1, 21, 3, false},
        {"GE2", 2, StatCode::GE, 2, 1, 23, 0, false},
        {"ST2", 2, StatCode::ST, 2, 1, 23, 0, false},
        {"WI2", 2, StatCode::WI, 2, 1, 23, 0, false},
        {"KA2", 2, StatCode::KA, 4, 0, 9999, 0, false},
        {"KG2", 2, StatCode::KG, 4, 0, 9999, 0, false},
        {"IN2", 2, StatCode::IN, 2, 1, 23, 0, false},
        {"AU2", 2, StatCode::AU, 2, 1, 23, 0, false},
        {"WE2", 2, StatCode::WE, 2, 1, 23, 0, false},
        {"WA2", 2, StatCode::WA, 1, 0, 0, 0, true},
        {"WG2", 2, StatCode::WG, 1, 0, 0, 0, true},
        {"AT2", 2, StatCode::AT, 2, 1, 20, 0, false},
        {"PA2", 2, StatCode::PA, 2, 1, 20, 0, false},
        {"EP3", 3, StatCode::EP, 3, 0, 999, 0, false},
        {"GM3", 3, StatCode::GM, 3, 0, 999, 0, false},
        {"ES3", 3, StatCode::ES, 2, 0, 20, 0, false},
        {"TR3", 3, StatCode::TR, 2, 0, 20, 0, false},
        {"TA3", 3, StatCode::TA, 2, 1, 21, 3, false},
        {"GE3", 3, StatCode::GE, 2, 1, 23, 0, false},
        {"ST3", 3, StatCode::ST, 2, 1, 23, 0, false},
        {"WI3", 3, StatCode::WI, 2, 1, 23, 0, false},
        {"KA3", 3, StatCode::KA, 4, 0, 9999, 0, false},
        {"KG3", 3, StatCode::KG, 4, 0, 9999, 0, false},
        {"IN3", 3, StatCode::IN, 2, 1, 23, 0, false},
        {"AU3", 3, StatCode::AU, 2, 1, 23, 0, false},
        {"WE3", 3, StatCode::WE, 2, 1, 23, 0, false},
        {"WA3", 3, StatCode::WA, 4, 0, 9999, 0, false},
        {"WG3", 3, StatCode::WG, 4, 0, 9999, 0, false},
        {"AT3", 3, StatCode::AT, 2, 1, 20, 0, false},
        {"PA3", 3, StatCode::PA, 2, 1, 20, 0, false},
        {"EP4", 4, StatCode::EP, 3, 0, 999, 0, false},
        {"GM4", 4, StatCode::GM, 3, 0, 999, 0, false},
        {"ES4", 4, StatCode::ES, 2, 0, 20, 0, false},
        {"TR4", 4, StatCode::TR, 2, 0, 20, 0, false},
        {"TA4", 4, StatCode::TA, 2, 1, 21, 3, false},
        {"GE4", 4, StatCode::GE, 2, 1, 23, 0, false},
        {"ST4", 4, StatCode::ST, 2, 1, 23, 0, false},
        {"WI4", 4, StatCode::WI, 2, 1, 23, 0, false},
        {"KA4", 4, StatCode::KA, 4, 0, 9999, 0, false},
        {"KG4", 4, StatCode::KG, 4, 0, 9999, 0, false},
        {"IN4", 4, StatCode::IN, 2, 1, 23, 0, false},
        {"AU4", 4, StatCode::AU, 2, 1, 23, 0, false},
        {"WE4", 4, StatCode::WE, 2, 1, 23, 0, false},
        {"WA4", 4, StatCode::WA, 4, 0, 9999, 0, false},
        {"WG4", 4, StatCode::WG, 4, 0, 9999, 0, false},
        {"AT4", 4, StatCode::AT, 2, 1, 20, 0, false},
        {"PA4", 4, StatCode::PA, 2, 1, 20, 0, false},
        {"TA5", 5, StatCode::TA, 2, 1, 21, 3, false},
        {"KA5", 5, StatCode::KA, 4, 0, 9999, 0, false},
        {"KG5", 5, StatCode::KG, 4, 0, 9999, 0, false},
        {"TA6", 6, StatCode::TA, 2, 1, 21, 3, false},
        {"KA6", 6, StatCode::KA, 4, 0, 9999, 0, false},
        {"KG6", 6, StatCode::KG, 4, 0, 9999, 0, false},
    }};
    return table;
}

namespace {
constexpr std::array<std::string_view, 17> kCodeNames{"EP", "GM", "ES", "TR", "TA", "GE", "ST", "WI", "KA",
                                                      "KG", "IN", "AU", "WE", "WA", "WG", "AT", "PA"};
}

std::string_view statCodeName(StatCode code)
{
    return kCodeNames.at(static_cast<std::size_t>(code));
}

std::optional<StatCode> statCodeFromName(std::string_view code)
{
    const auto it = std::find(kCodeNames.begin(), kCodeNames.end(), code);
    if (it == kCodeNames.end())
        return std::nullopt;
    return static_cast<StatCode>(it - kCodeNames.begin());
}

std::optional<int> fieldIndex(StatCode code, int slot)
{
    const auto& t = fieldTable();
    for (int i = 0; i < kFieldCount; ++i) {
        const auto& f = t[static_cast<std::size_t>(i)];
        if (f.code == code && f.slot == slot)
            return i;
    }
    return std::nullopt;
}

std::optional<int> fieldIndex(std::string_view name)
{
    const auto& t = fieldTable();
    for (int i = 0; i < kFieldCount; ++i) {
        if (t[static_cast<std::size_t>(i)].name == name)
            return i;
    }
    return std::nullopt;
}

} // namespace sheet
