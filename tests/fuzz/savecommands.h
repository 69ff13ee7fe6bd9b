#pragma once
// How the save target reads its input, shared with the program that writes
// its seeds: the savegame's bytes first, then the commands, which
// FuzzedDataProvider takes byte by byte from the end of the input.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

// What a user may type into a field; 'x' and '+' are refused by the filter.
inline constexpr std::string_view kTyped = "0123456789-.Ex+";
inline constexpr int kMaxCommands = 15;
inline constexpr int kMaxTyped = 4;
inline constexpr int kRestOps = 6; // operations 0..5 rest slots 1..6; 6..9 type into a field
inline constexpr int kLastOp = 9;

struct Command {
    int slot = 0;      // Rest of this slot, or 0 for typing
    int field = 0;     // index into the field table
    std::string typed; // what is typed into the emptied field before leaving it
};

// The input for `file` followed by `commands`, as the target reads it back.
inline std::vector<std::uint8_t> encodeInput(std::vector<std::uint8_t> file, const std::vector<Command>& commands)
{
    std::vector<std::uint8_t> taken; // in the order the target consumes them
    taken.push_back(static_cast<std::uint8_t>(commands.size()));
    for (const Command& c : commands) {
        if (c.slot != 0) {
            taken.push_back(static_cast<std::uint8_t>(c.slot - 1));
            continue;
        }
        taken.push_back(static_cast<std::uint8_t>(kRestOps));
        taken.push_back(static_cast<std::uint8_t>(c.field));
        taken.push_back(static_cast<std::uint8_t>(c.typed.size()));
        for (char ch : c.typed)
            taken.push_back(static_cast<std::uint8_t>(kTyped.find(ch)));
    }
    file.insert(file.end(), taken.rbegin(), taken.rend());
    return file;
}

} // namespace fuzzing
