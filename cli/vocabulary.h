#pragma once
// The command line's names of the fields: the window's labels with the
// character's number after them ("GC2") or the character's name before them
// ("Thief.GC"), in any case. Older versions took the stat codes ("GM2"); a
// name that meant another statistic there is refused, so that no script
// edits one statistic believing it edits another.

#include "sheet/fieldtable.h"

#include <string>
#include <string_view>
#include <variant>

namespace cli {

struct Refusal {
    std::string message; // says why and what to write instead
};

// The field's index in sheet::fieldTable(), or why the name is refused.
std::variant<int, Refusal> resolveFieldName(std::string_view name);

// The name `show` prints and `edit` takes back: "Thief.GC".
std::string fieldName(const sheet::FieldDef& def);

// "the Thief's Gold coins"
std::string describeField(const sheet::FieldDef& def);

// The list for `edit --help`: each name with its meaning and limits.
std::string vocabularyHelp();

} // namespace cli
