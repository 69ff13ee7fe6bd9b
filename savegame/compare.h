#pragma once
// What differs between two savegames, or between a savegame as it was loaded
// and the sheet now, field by field, named as the window names a field: the
// character and the label ("Thief GC 120 → 500"). The window's Backups page,
// its list of edits not saved yet and `duskmoor-save diff` all say it so.

#include "sheet/numberfield.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace savegame {

struct FieldDifference {
    int field = 0;    // index into sheet::fieldTable()
    std::string from; // the field's text on the first sheet
    std::string to;   // and on the second
    // Their numbers, where the texts are numbers.
    std::optional<long double> fromValue;
    std::optional<long double> toValue;
};

// The fields a savegame keeps (not the days to rest, which none does) whose
// values differ between the two sheets, in the table's order. A text that is
// not a number (a field still being typed into) differs where the texts do.
std::vector<FieldDifference> differingFields(sheet::Sheet& from, sheet::Sheet& to);

// "Thief GC", "Hadro COMAX".
std::string fieldCaption(const sheet::FieldDef& def);
// "Thief GC 120 → 500".
std::string describeDifference(const FieldDifference& difference);
// "Thief GC 120 → 500, Monk ST 10 → 12", or `whenNone` for no difference.
std::string describeDifferences(const std::vector<FieldDifference>& differences, const std::string& whenNone);

// The bytes a save grows the file by for these edits of a loaded savegame:
// one block of zeros for every point of Strength a main character gained.
std::int64_t growthOf(const std::vector<FieldDifference>& edits);

// A loaded savegame in a few words, its texts in UTF-8.
struct SavegameSummary {
    std::string path;
    std::uint64_t size = 0;
    std::string title;
    std::string playerName;
};

struct Comparison {
    SavegameSummary from;
    SavegameSummary to;
    std::vector<FieldDifference> fields;
};

// Loads both savegames, which it only reads, one after the other, and
// compares them; throws what a load throws, and then leaves in `failing`
// (where given) the file whose load failed.
Comparison compareSavegames(const std::string& from, const std::string& to, std::string* failing = nullptr);

} // namespace savegame
