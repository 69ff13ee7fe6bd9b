/*
 * Compares two sheets field by field and words the differences for the player. compareSavegames
 * loads each file in a session of its own, carries the first over as field texts, and hands both
 * sheets to differingFields. The describe functions and growthOf work from such a list, finding
 * each field's definition again through its index in sheet::fieldTable().
 */
#include "savegame/compare.h"

#include "base/errors.h"
#include "savegame/layout.h"
#include "savegame/session.h"
#include "savegame/text.h"
#include "sheet/memorysheet.h"

#include <algorithm>

namespace savegame {
namespace {

bool keptInSavegame(const sheet::FieldDef& def)
{
    return std::ranges::any_of(recordFields(def.slot), [&](const RecordField& r) { return r.code == def.code; });
}

// Turns the error thrown for a text that is no number into an empty optional, so one half-typed
// field does not end the whole comparison.
std::optional<long double> valueOf(const sheet::NumberField& field)
{
    try {
        return field.value();
    } catch (const base::Error&) {
        return std::nullopt;
    }
}

SavegameSummary summaryOf(const Session& session, const std::string& path)
{
    return {path, static_cast<std::uint64_t>(session.globals().SaveFileSize),
            windows1252ToUtf8(session.data().title()), windows1252ToUtf8(session.data().playerName())};
}

} // namespace

std::vector<FieldDifference> differingFields(sheet::Sheet& from, sheet::Sheet& to)
{
    std::vector<FieldDifference> differences;
    for (int i = 0; i < sheet::kFieldCount; ++i) {
        const sheet::NumberField& a = from.field(i);
        const sheet::NumberField& b = to.field(i);
        if (!keptInSavegame(a.def()))
            continue;
        const std::optional<long double> x = valueOf(a);
        const std::optional<long double> y = valueOf(b);
        // Two spellings of the same number count as equal. If either side is not a number, the
        // texts decide.
        const bool same = x && y ? *x == *y : a.fieldText() == b.fieldText();
        if (!same)
            differences.push_back({i, a.fieldText(), b.fieldText(), x, y});
    }
    return differences;
}

std::string fieldCaption(const sheet::FieldDef& def)
{
    return std::string(characterName(def.slot)) + " " + std::string(sheet::statDef(def.code).name);
}

std::string describeDifference(const FieldDifference& difference)
{
    const sheet::FieldDef& def = sheet::fieldTable().at(static_cast<std::size_t>(difference.field));
    return fieldCaption(def) + " " + difference.from + " \u2192 " + difference.to;
}

std::string describeDifferences(const std::vector<FieldDifference>& differences, const std::string& whenNone)
{
    if (differences.empty())
        return whenNone;
    std::string text;
    for (const FieldDifference& d : differences) {
        if (!text.empty())
            text += ", ";
        text += describeDifference(d);
    }
    return text;
}

std::int64_t growthOf(const std::vector<FieldDifference>& edits)
{
    std::int64_t blocks = 0;
    for (const FieldDifference& d : edits) {
        const sheet::FieldDef& def = sheet::fieldTable().at(static_cast<std::size_t>(d.field));
        if (def.code != sheet::StatCode::ST || def.slot > sheet::kMainSlots)
            continue;
        // A Strength still being typed grows nothing until it is a number.
        if (!d.fromValue || !d.toValue)
            continue;
        // Each edit is cut to whole points and held at zero or above by itself, so a loss never
        // offsets another character's gain: ST 10 to 12 and ST 15 to 11 together give 2 blocks,
        // not -2.
        blocks += std::max<std::int64_t>(sheet::truncateValue(*d.toValue) - sheet::truncateValue(*d.fromValue), 0);
    }
    return blocks * kBlockSize;
}

Comparison compareSavegames(const std::string& from, const std::string& to, std::string* failing)
{
    // One savegame in memory at a time: the first is kept as its fields'
    // texts and its summary only.
    Comparison result;
    sheet::MemorySheet first;
    {
        // Set before the load starts, so that an exception leaves the right name behind.
        if (failing != nullptr)
            *failing = from;
        MemorySession<> a;
        a.ReadSavegame(from);
        for (int i = 0; i < sheet::kFieldCount; ++i)
            first.field(i).setFieldText(a.sheet.field(i).fieldText());
        result.from = summaryOf(a, from);
    }
    if (failing != nullptr)
        *failing = to;
    MemorySession<> b;
    b.ReadSavegame(to);
    result.to = summaryOf(b, to);
    result.fields = differingFields(first, b.sheet);
    // Both loads have succeeded by now, so the name set for the second must not remain.
    if (failing != nullptr)
        failing->clear();
    return result;
}

} // namespace savegame
