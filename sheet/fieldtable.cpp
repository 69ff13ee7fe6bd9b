#include "sheet/fieldtable.h"

#include <algorithm>

namespace sheet {

const std::array<FieldDef, kFieldCount>& fieldTable()
{
    // name, slot, code, caption, MaxLength, MinValue, MaxValue, initial value, ReadOnly
    static const std::array<FieldDef, kFieldCount> table{{
        {"EP1", 1, StatCode::EP, "EP:", 3, 0, 999, 0, false},
        {"GM1", 1, StatCode::GM, "GC:", 3, 0, 999, 0, false},
        {"ES1", 1, StatCode::ES, "FO:", 2, 0, 20, 0, false},
        {"TR1", 1, StatCode::TR, "DR:", 2, 0, 20, 0, false},
        {"TA1", 1, StatCode::TA, "Days: ", 2, 1, 21, 3, false},
        {"GE1", 1, StatCode::GE, "DE:", 2, 1, 23, 0, false},
        {"ST1", 1, StatCode::ST, "ST:", 2, 1, 23, 0, false},
        {"WI1", 1, StatCode::WI, "PR:", 2, 1, 23, 0, false},
        {"KA1", 1, StatCode::KA, "CO:", 4, 0, 9999, 0, false},
        {"KG1", 1, StatCode::KG, "CO:", 4, 0, 9999, 0, false},
        {"IN1", 1, StatCode::IN, "IN:", 2, 1, 23, 0, false},
        {"AU1", 1, StatCode::AU, "CH:", 2, 1, 23, 0, false},
        {"WE1", 1, StatCode::WE, "WI:", 2, 1, 23, 0, false},
        {"WA1", 1, StatCode::WA, "MP:", 1, 0, 0, 0, true},
        {"WG1", 1, StatCode::WG, "MP:", 1, 0, 0, 0, true},
        {"AT1", 1, StatCode::AT, "AT:", 2, 1, 20, 0, false},
        {"PA1", 1, StatCode::PA, "PA:", 2, 1, 20, 0, false},
        {"EP2", 2, StatCode::EP, "EP:", 3, 0, 999, 0, false},
        {"GM2", 2, StatCode::GM, "GC:", 3, 0, 999, 0, false},
        {"ES2", 2, StatCode::ES, "FO:", 2, 0, 20, 0, false},
        {"TR2", 2, StatCode::TR, "DR:", 2, 0, 20, 0, false},
        {"TA2", 2, StatCode::TA, "Days: ", 2, 1, 21, 3, false},
        {"GE2", 2, StatCode::GE, "DE:", 2, 1, 23, 0, false},
        {"ST2", 2, StatCode::ST, "ST:", 2, 1, 23, 0, false},
        {"WI2", 2, StatCode::WI, "PR:", 2, 1, 23, 0, false},
        {"KA2", 2, StatCode::KA, "CO:", 4, 0, 9999, 0, false},
        {"KG2", 2, StatCode::KG, "CO:", 4, 0, 9999, 0, false},
        {"IN2", 2, StatCode::IN, "IN:", 2, 1, 23, 0, false},
        {"AU2", 2, StatCode::AU, "CH:", 2, 1, 23, 0, false},
        {"WE2", 2, StatCode::WE, "WI:", 2, 1, 23, 0, false},
        {"WA2", 2, StatCode::WA, "MP:", 1, 0, 0, 0, true},
        {"WG2", 2, StatCode::WG, "MP:", 1, 0, 0, 0, true},
        {"AT2", 2, StatCode::AT, "AT:", 2, 1, 20, 0, false},
        {"PA2", 2, StatCode::PA, "PA:", 2, 1, 20, 0, false},
        {"EP3", 3, StatCode::EP, "EP:", 3, 0, 999, 0, false},
        {"GM3", 3, StatCode::GM, "GC:", 3, 0, 999, 0, false},
        {"ES3", 3, StatCode::ES, "FO:", 2, 0, 20, 0, false},
        {"TR3", 3, StatCode::TR, "DR:", 2, 0, 20, 0, false},
        {"TA3", 3, StatCode::TA, "Days: ", 2, 1, 21, 3, false},
        {"GE3", 3, StatCode::GE, "DE:", 2, 1, 23, 0, false},
        {"ST3", 3, StatCode::ST, "ST:", 2, 1, 23, 0, false},
        {"WI3", 3, StatCode::WI, "PR:", 2, 1, 23, 0, false},
        {"KA3", 3, StatCode::KA, "CO:", 4, 0, 9999, 0, false},
        {"KG3", 3, StatCode::KG, "CO:", 4, 0, 9999, 0, false},
        {"IN3", 3, StatCode::IN, "IN:", 2, 1, 23, 0, false},
        {"AU3", 3, StatCode::AU, "CH:", 2, 1, 23, 0, false},
        {"WE3", 3, StatCode::WE, "WI:", 2, 1, 23, 0, false},
        {"WA3", 3, StatCode::WA, "MP:", 4, 0, 9999, 0, false},
        {"WG3", 3, StatCode::WG, "MP:", 4, 0, 9999, 0, false},
        {"AT3", 3, StatCode::AT, "AT:", 2, 1, 20, 0, false},
        {"PA3", 3, StatCode::PA, "PA:", 2, 1, 20, 0, false},
        {"EP4", 4, StatCode::EP, "EP:", 3, 0, 999, 0, false},
        {"GM4", 4, StatCode::GM, "GC:", 3, 0, 999, 0, false},
        {"ES4", 4, StatCode::ES, "FO:", 2, 0, 20, 0, false},
        {"TR4", 4, StatCode::TR, "DR:", 2, 0, 20, 0, false},
        {"TA4", 4, StatCode::TA, "Days: ", 2, 1, 21, 3, false},
        {"GE4", 4, StatCode::GE, "DE:", 2, 1, 23, 0, false},
        {"ST4", 4, StatCode::ST, "ST:", 2, 1, 23, 0, false},
        {"WI4", 4, StatCode::WI, "PR:", 2, 1, 23, 0, false},
        {"KA4", 4, StatCode::KA, "CO:", 4, 0, 9999, 0, false},
        {"KG4", 4, StatCode::KG, "CO:", 4, 0, 9999, 0, false},
        {"IN4", 4, StatCode::IN, "IN:", 2, 1, 23, 0, false},
        {"AU4", 4, StatCode::AU, "CH:", 2, 1, 23, 0, false},
        {"WE4", 4, StatCode::WE, "WI:", 2, 1, 23, 0, false},
        {"WA4", 4, StatCode::WA, "MP:", 4, 0, 9999, 0, false},
        {"WG4", 4, StatCode::WG, "MP:", 4, 0, 9999, 0, false},
        {"AT4", 4, StatCode::AT, "AT:", 2, 1, 20, 0, false},
        {"PA4", 4, StatCode::PA, "PA:", 2, 1, 20, 0, false},
        {"TA5", 5, StatCode::TA, "Days: ", 2, 1, 21, 3, false},
        {"KA5", 5, StatCode::KA, "CO:", 4, 0, 9999, 0, false},
        {"KG5", 5, StatCode::KG, "CO:", 4, 0, 9999, 0, false},
        {"TA6", 6, StatCode::TA, "Days: ", 2, 1, 21, 3, false},
        {"KA6", 6, StatCode::KA, "CO:", 4, 0, 9999, 0, false},
        {"KG6", 6, StatCode::KG, "CO:", 4, 0, 9999, 0, false},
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
