/*
 * Holds the statistics in one constant table and builds from it, on first use, one field for each
 * statistic a character has. Lookups by code index the statistics directly, which the check of
 * their order at compile time allows; lookups by name, or by code and slot, search in order and
 * give nothing where there is no match. Meanings and notes shown to the player come from the
 * message catalogue, not from the table's own texts.
 */
#include "sheet/fieldtable.h"

#include "base/messages.h"

#include <algorithm>
#include <string>

namespace sheet {
namespace {

constexpr Limits kPoints{3, 0, 999, 0, false};
constexpr Limits kProvisions{2, 0, 20, 0, false};
// The initial 0 lies below the minimum of 1, here and in kSkill, so an initial value can't be
// taken as one within the limits.
constexpr Limits kAttribute{2, 1, 23, 0, false};
constexpr Limits kPool{4, 0, 9999, 0, false};
constexpr Limits kSkill{2, 1, 20, 0, false};
// A minimum and maximum of 0 mean no limits, so it is the read-only flag that marks these fields
// as not to be edited.
constexpr Limits kShownOnly{1, 0, 0, 0, true};

// code, stem, meaning, window label, command-line name, note, last slot, limits, casters only
constexpr std::array<StatDef, kStatCount> kStats{{
    {StatCode::EP, "EP", "Experience points", "EP:", "EP", "", 4, kPoints, false},
    {StatCode::GM, "GM", "Gold coins", "GC:", "GC", "", 4, kPoints, false},
    {StatCode::ES, "ES", "Food", "FO:", "FO", "", 4, kProvisions, false},
    {StatCode::TR, "TR", "Drinks", "DR:", "DR", "", 4, kProvisions, false},
    {StatCode::TA, "TA", "Days to rest", "Days: ", "DAYS", "used by Rest, not kept in the savegame", 6,
     {2, 1, 21, 3, false}, false},
    {StatCode::GE, "GE", "Dexterity", "DE:", "DE", "", 4, kAttribute, false},
    {StatCode::ST, "ST", "Strength", "ST:", "ST", "never below the Strength in the savegame", 4, kAttribute,
     false},
    {StatCode::WI, "WI", "Physical resistance", "PR:", "PR", "", 4, kAttribute, false},
    {StatCode::KA, "KA", "Constitution", "CO:", "CO", "", 6, kPool, false},
    {StatCode::KG, "KG", "Maximum constitution", "CO:", "COMAX", "", 6, kPool, false},
    {StatCode::IN, "IN", "Intelligence", "IN:", "IN", "", 4, kAttribute, false},
    {StatCode::AU, "AU", "Charisma", "CH:", "CH", "", 4, kAttribute, false},
    {StatCode::WE, "WE", "Wisdom", "WI:", "WI", "", 4, kAttribute, false},
    {StatCode::WA, "WA", "Mental power", "MP:", "MP", "", 4, kPool, true},
    {StatCode::WG, "WG", "Maximum mental power", "MP:", "MPMAX", "", 4, kPool, true},
    {StatCode::AT, "AT", "Attack", "AT:", "AT", "times 5 in the game", 4, kSkill, false},
    {StatCode::PA, "PA", "Parry", "PA:", "PA", "times 5 in the game", 4, kSkill, false},
}};

// Runs at compile time: a row added or moved out of step with StatCode stops the build instead of
// making statDef give the wrong statistic.
constexpr bool inCodeOrder()
{
    for (std::size_t i = 0; i < kStats.size(); ++i) {
        if (static_cast<std::size_t>(kStats[i].code) != i)
            return false;
    }
    return true;
}
static_assert(inCodeOrder(), "statTable() is indexed by StatCode");

// The names are made once and stay where they are: the table's views point
// into them, so the object is built in place and never copied or moved.
struct Fields {
    Fields();
    Fields(const Fields&) = delete;
    Fields& operator=(const Fields&) = delete;
    std::array<std::string, kFieldCount> names;
    std::array<FieldDef, kFieldCount> defs{};
};

// Slots 1 to 4 take all 17 statistics and slots 5 and 6 only TA, KA and KG: 68 + 6 = 74, which is
// kFieldCount. A changed lastSlot or a new row changes that sum, and kFieldCount must follow, as
// the index isn't checked here.
Fields::Fields()
{
    Fields& fields = *this;
    std::size_t i = 0;
    for (int slot = 1; slot <= kSlots; ++slot) {
        for (const StatDef& stat : kStats) {
            if (slot > stat.lastSlot)
                continue;
            // The name must be in its final place before the next statement takes a view of it. ST
            // of slot 2 becomes "ST2" at index 17 + 6 = 23.
            fields.names[i] = std::string(stat.codeName) + std::to_string(slot);
            const Limits l = limitsFor(stat, slot);
            fields.defs[i] = {fields.names[i], slot, stat.code, l.maxLength, l.minValue, l.maxValue, l.initialValue,
                              l.readOnly};
            ++i;
        }
    }
}

} // namespace

const std::array<StatDef, kStatCount>& statTable()
{
    return kStats;
}

const StatDef& statDef(StatCode code)
{
    // at() throws std::out_of_range for a value cast from outside the enum.
    return kStats.at(static_cast<std::size_t>(code));
}

Limits limitsFor(const StatDef& stat, int slot)
{
    // WA of slot 2 gets kShownOnly, while WA of slot 3 keeps kPool, up to 9999.
    return stat.casterOnly && (slot == 1 || slot == 2) ? kShownOnly : stat.limits;
}

const std::array<FieldDef, kFieldCount>& fieldTable()
{
    // Built once, at the first call, and kept until the program ends, so the names' views stay
    // valid for callers.
    static const Fields fields;
    return fields.defs;
}

std::string_view statCodeName(StatCode code)
{
    return statDef(code).codeName;
}

std::optional<StatCode> statCodeFromName(std::string_view code)
{
    // Matches the stem exactly, case included, and not the command line's name: "WI" gives
    // physical resistance here, though the command line's WI is Wisdom, whose stem is WE.
    const auto it = std::ranges::find(kStats, code, &StatDef::codeName);
    if (it == kStats.end())
        return std::nullopt;
    return it->code;
}

std::optional<int> fieldIndex(StatCode code, int slot)
{
    const auto& t = fieldTable();
    for (int i = 0; i < kFieldCount; ++i) {
        const auto& f = t[static_cast<std::size_t>(i)];
        if (f.code == code && f.slot == slot)
            return i;
    }
    // Reached for a companion's main-only statistic, such as EP in slot 5, and for a slot outside
    // 1 to 6.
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

std::string meaningOf(const StatDef& stat)
{
    // Compares only the distance between the first and last message; the order of those between
    // them must be kept by hand.
    static_assert(static_cast<int>(base::Msg::MeaningPA) - static_cast<int>(base::Msg::MeaningEP) == kStatCount - 1,
                  "one meaning for each statistic, in the order of StatCode");
    return base::message(static_cast<base::Msg>(static_cast<int>(base::Msg::MeaningEP) + static_cast<int>(stat.code)));
}

std::string noteOf(const StatDef& stat)
{
    // Chosen by code, not by stat.note: a note added to the table is not returned until it has a
    // case here.
    switch (stat.code) {
    case StatCode::TA: return base::message(base::Msg::NoteDays);
    case StatCode::ST: return base::message(base::Msg::CliStrengthFloor);
    case StatCode::AT:
    case StatCode::PA: return base::message(base::Msg::NoteTimesFive);
    default: return {};
    }
}

} // namespace sheet
