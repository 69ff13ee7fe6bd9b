#include "base/text.h"
#include "vocabulary.h"

#include "savegame/layout.h"

#include <algorithm>
#include <cctype>
#include <iomanip>
#include <optional>
#include <sstream>

namespace cli {
namespace {

using base::quoted;

std::string upper(std::string_view text)
{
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
    std::ostringstream out;
    out << static_cast<long long>(v);
    return out.str();
}

std::string limitsText(const sheet::Limits& l)
{
    return number(l.minValue) + " to " + number(l.maxValue);
}

// The name to suggest: NAME and the number, unless that meant another
// statistic once.
std::string preferredName(const sheet::StatDef& stat, int slot)
{
    if (formerMeaning(stat.name) != nullptr)
        return std::string(savegame::characterName(slot)) + "." + std::string(stat.name);
    return std::string(stat.name) + std::to_string(slot);
}

std::variant<int, Refusal> fieldOf(const sheet::StatDef& stat, int slot, std::string_view name)
{
    if (const std::optional<int> index = sheet::fieldIndex(stat.code, slot))
        return *index;
    return Refusal{quoted(name) + ": the " + savegame::characterName(slot) + " has no "
                   + std::string(stat.meaning)};
}

} // namespace

std::variant<int, Refusal> resolveFieldName(std::string_view name)
{
    const auto dot = name.find('.');
    if (dot != std::string_view::npos) {
        const std::optional<int> slot = slotNamed(name.substr(0, dot));
        if (!slot)
            return Refusal{quoted(name) + ": there is no character '" + std::string(name.substr(0, dot))
                           + "' (Fighter, Thief, Monk, Mage, Hadro, Venka)"};
        // Older versions had no such form: the window's meaning holds.
        if (const sheet::StatDef* stat = statNamed(name.substr(dot + 1)))
            return fieldOf(*stat, *slot, name);
        return Refusal{"there is no field '" + std::string(name) + "'"};
    }

    const bool digit = !name.empty() && name.back() >= '1' && name.back() <= '6';
    const std::string_view stem = digit ? name.substr(0, name.size() - 1) : name;
    const sheet::StatDef* now = statNamed(stem);
    const sheet::StatDef* before = formerMeaning(stem);
    if (!digit || (now == nullptr && before == nullptr))
        return Refusal{"there is no field '" + std::string(name) + "'"};
    const int slot = name.back() - '0';
    if (now != nullptr && before != nullptr) {
        // "WI2": Wisdom in the window, Physical resistance in older versions.
        return Refusal{quoted(name) + " is ambiguous: the window's " + upper(stem) + " is "
                       + std::string(now->meaning) + " (write " + preferredName(*now, slot) + "), but older versions took "
                       + upper(stem) + " for " + std::string(before->meaning) + " (write "
                       + preferredName(*before, slot) + ")"};
    }
    if (now == nullptr) {
        return Refusal{quoted(name) + " is an older name: " + std::string(before->meaning)
                       + " is now " + preferredName(*before, slot)};
    }
    return fieldOf(*now, slot, name);
}

std::string fieldName(const sheet::FieldDef& def)
{
    return std::string(savegame::characterName(def.slot)) + "." + std::string(sheet::statDef(def.code).name);
}

std::string describeField(const sheet::FieldDef& def)
{
    return "the " + std::string(savegame::characterName(def.slot)) + "'s "
           + std::string(sheet::statDef(def.code).meaning);
}

std::string vocabularyHelp()
{
    std::ostringstream out;
    out << "NAME is a label of the window with the character's number after it (1 Fighter, 2 Thief, 3 Monk, "
           "4 Mage, 5 Hadro, 6 Venka) or the character's name and a dot before it, in any case: ST3=12 and "
           "monk.st=12 are the same.\n";
    for (const sheet::StatDef& stat : sheet::statTable()) {
        std::string whom = stat.lastSlot == sheet::kSlots ? "1-6" : stat.casterOnly ? "3-4" : "1-4";
        std::string line = std::string(stat.meaning) + ", " + limitsText(stat.limits);
        if (!stat.note.empty())
            line += " (" + std::string(stat.note) + ")";
        out << "  " << std::left << std::setw(6) << stat.name << std::setw(5) << whom << line << '\n';
    }
    // The one label whose meaning changed.
    for (const sheet::StatDef& stat : sheet::statTable()) {
        if (const sheet::StatDef* before = formerMeaning(stat.name)) {
            out << std::string(stat.name) << "1 to " << stat.name << "4 are refused: older versions took them for "
                << before->meaning << " (now " << before->name << "); write Fighter." << stat.name
                << " and so on for " << stat.meaning << ".\n";
        }
    }
    return out.str();
}

} // namespace cli
