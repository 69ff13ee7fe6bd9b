#pragma once
// What the game itself never writes, looked for in a savegame that loaded: a
// value outside the game's limits, two characters read from one record, a
// character whose Strength lies past the end of the file, a file that ends
// inside a Strength run. A savegame cut short or written over loads all the
// same, and shows values that are not the party's; the check names what is
// wrong, and changes nothing.

#include "savegame/tdata.h"
#include "sheet/fieldtable.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace savegame {

struct Finding {
    enum class Kind {
        outsideLimits,  // a value above or below what the game's limits let it hold
        sharedPosition, // the character was read from another character's record
        recordPastEnd,  // the record's Strength byte lies at or past the end of the file
        shortFile,      // the file ends inside the character's Strength run
    };
    Kind kind = Kind::outsideLimits;
    int slot = 0; // the character, 1 to 6

    // outsideLimits: the field, its value, and the limit it passes.
    sheet::StatCode code = sheet::StatCode::EP;
    std::int64_t value = 0;
    std::int64_t limit = 0;
    bool aboveLimit = false;

    // sharedPosition: the first character read from the same record.
    int otherSlot = 0;

    // Every kind but outsideLimits: where the character's record starts and
    // the file's size; recordPastEnd and shortFile: how far the character
    // reaches (the first byte past its Strength byte, or past its run).
    std::int64_t position = 0;
    std::int64_t reach = 0;
    std::int64_t fileSize = 0;

    bool operator==(const Finding&) const = default;
};

// The findings of a load that ran to its end, character by character in slot
// order: `data` as the load left it, `image` the file as it was read. A
// savegame the game wrote whole gives none.
std::vector<Finding> checkSavegame(const TData& data, std::span<const std::uint8_t> image);

// A finding as English text, naming the character and what is wrong:
// "Mage: AT 237, the game's limit is 20".
std::string describeFinding(const Finding& finding);

} // namespace savegame
