/*
 * Translates between the field names typed on the command line and the indexes of the field table.
 * resolveFieldName splits a name into character and statistic, looks the statistic up by its
 * present label and by its older code, and returns an index or a Refusal that explains itself. A
 * name with a dot is read by present labels alone, while a name ending in a number is also checked
 * against the older meaning. The help text is built from the same statistics table, so its list
 * follows the names accepted here.
 */
#include "vocabulary.h"

#include "base/messages.h"
#include "base/text.h"

#include "savegame/layout.h"

#include <algorithm>
#include <cctype>
#include <iomanip>
#include <optional>
#include <sstream>

namespace cli {
namespace {

using base::message;
using base::Msg;
using base::quoted;

std::string upper(std::string_view text)
{
    // Works byte by byte. The cast to unsigned char is needed because toupper is undefined for
    // negative values other than EOF.
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool sameLetters(std::string_view a, std::string_view b)
{
    return upper(a) == upper(b);
}

const sheet::StatDef* statNamed(std::string_view name)
{
    for (const sheet::StatDef& stat : sheet::statTable()) {
        if (sameLetters(stat.name, name))
            return &stat;
    }
    return nullptr;
}

// The statistic an older version meant by this stem, if it was another one.
const sheet::StatDef* formerMeaning(std::string_view stem)
{
    for (const sheet::StatDef& stat : sheet::statTable()) {
        // A statistic whose code equals its label never changed meaning and does not count. The
        // result is therefore a statistic that is called something else today.
        if (sameLetters(stat.codeName, stem) && !sameLetters(stat.name, stem))
            return &stat;
    }
    return nullptr;
}

std::optional<int> slotNamed(std::string_view name)
{
    for (int slot = 1; slot <= sheet::kSlots; ++slot) {
        if (sameLetters(savegame::characterName(slot), name))
            return slot;
    }
    return std::nullopt;
}

std::string number(long double v)
{
    // Cuts off any fraction, so limits are shown as whole numbers.
    std::ostringstream out;
    out << static_cast<long long>(v);
    return out.str();
}

std::string limitsText(const sheet::Limits& l)
{
    return message(Msg::CliLimits, {number(l.minValue), number(l.maxValue)});
}

// The name to suggest: NAME and the number, unless that meant another
// statistic once.
std::string preferredName(const sheet::StatDef& stat, int slot)
{
    // The form with a dot has one meaning only, so it is suggested where the short form would be
    // refused as ambiguous. Otherwise GC for character 2 gives "GC2".
    if (formerMeaning(stat.name) != nullptr)
        return std::string(savegame::characterName(slot)) + "." + std::string(stat.name);
    return std::string(stat.name) + std::to_string(slot);
}

std::variant<int, Refusal> fieldOf(const sheet::StatDef& stat, int slot, std::string_view name)
{
    // Not every character has every statistic; where the table holds no field for the pair, the
    // refusal names both.
    if (const std::optional<int> index = sheet::fieldIndex(stat.code, slot))
        return *index;
    return Refusal{message(Msg::CliCharacterHasNo, {quoted(name), savegame::characterName(slot), sheet::meaningOf(stat)})};
}

} // namespace

std::variant<int, Refusal> resolveFieldName(std::string_view name)
{
    // Split at the first dot, so whatever follows it, further dots included, has to be a
    // statistic's label.
    const auto dot = name.find('.');
    if (dot != std::string_view::npos) {
        const std::optional<int> slot = slotNamed(name.substr(0, dot));
        if (!slot)
            return Refusal{message(Msg::CliNoSuchCharacter, {quoted(name), name.substr(0, dot)})};
        // Older versions had no such form: the window's meaning holds.
        if (const sheet::StatDef* stat = statNamed(name.substr(dot + 1)))
            return fieldOf(*stat, *slot, name);
        return Refusal{message(Msg::CliNoSuchField, {name})};
    }

    // "GC2" gives the stem "GC" and slot 2. "GC7" or "GC" has no valid number and is refused below
    // as an unknown field.
    const bool digit = !name.empty() && name.back() >= '1' && name.back() <= '6';
    const std::string_view stem = digit ? name.substr(0, name.size() - 1) : name;
    const sheet::StatDef* now = statNamed(stem);
    const sheet::StatDef* before = formerMeaning(stem);
    if (!digit || (now == nullptr && before == nullptr))
        return Refusal{message(Msg::CliNoSuchField, {name})};
    // From here the last character is 1 to 6, and at least one of `now` and `before` is set.
    const int slot = name.back() - '0';
    if (now != nullptr && before != nullptr) {
        // "WI2": Wisdom in the window, Physical resistance in older versions.
        return Refusal{message(Msg::CliAmbiguous, {quoted(name), upper(stem), sheet::meaningOf(*now), preferredName(*now, slot),
                                                   sheet::meaningOf(*before), preferredName(*before, slot)})};
    }
    // Known only as an older code: the meaning is clear, yet the name is refused and the message
    // says what to write today.
    if (now == nullptr) {
        return Refusal{message(Msg::CliOlderName, {quoted(name), sheet::meaningOf(*before), preferredName(*before, slot)})};
    }
    return fieldOf(*now, slot, name);
}

std::string fieldName(const sheet::FieldDef& def)
{
    // Uses the form with a dot because resolveFieldName takes it without asking what the label
    // once meant.
    return std::string(savegame::characterName(def.slot)) + "." + std::string(sheet::statDef(def.code).name);
}

std::string describeField(const sheet::FieldDef& def)
{
    return message(Msg::CliCharactersField, {savegame::characterName(def.slot), sheet::meaningOf(sheet::statDef(def.code))});
}

std::string vocabularyHelp()
{
    std::ostringstream out;
    out << message(Msg::CliNamesHelp) << '\n';
    for (const sheet::StatDef& stat : sheet::statTable()) {
        // Which characters have the statistic, as a range of the numbers that may follow its
        // label.
        std::string whom = stat.lastSlot == sheet::kSlots ? "1-6" : stat.casterOnly ? "3-4" : "1-4";
        std::string line = sheet::meaningOf(stat) + ", " + limitsText(stat.limits);
        if (!stat.note.empty())
            line += " (" + sheet::noteOf(stat) + ")";
        // setw holds for the next item only, so each column sets its own; the last one runs free.
        out << "  " << std::left << std::setw(6) << stat.name << std::setw(5) << whom << line << '\n';
    }
    // The one label whose meaning changed.
    for (const sheet::StatDef& stat : sheet::statTable()) {
        // Here a present label is also the code of another statistic, `before`, and the line gives
        // the label which that one has now.
        if (const sheet::StatDef* before = formerMeaning(stat.name)) {
            out << message(Msg::CliRefusedOlderNames, {stat.name, sheet::meaningOf(*before), before->name, sheet::meaningOf(stat)})
                << '\n';
        }
    }
    return out.str();
}

} // namespace cli
