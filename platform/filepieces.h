#pragma once
// A whole file read a piece at a time, for what must pass over a savegame
// without holding a second copy of it: comparing it, copying it.

#include "platform/files.h"

#include <cstdint>
#include <functional>
#include <span>
#include <system_error>

namespace platform {

// Reads the first `size` bytes of `file` in pieces of up to 4 MiB, through one
// buffer, and hands each to `use` with its offset; `use` gives false to stop.
// The error of a read, or not_enough_memory where the buffer cannot be had.
std::error_code readInPieces(const File& file, std::uint64_t size,
                             const std::function<bool(std::uint64_t at, std::span<const std::uint8_t> piece)>& use);

} // namespace platform

namespace platform {

// Whether `file` holds exactly the pieces one after the other (`same`), read
// piece by piece so that no second copy of a large file is held. The error
// of a read that failed; `same` is then false.
std::error_code holdsExactly(const File& file, std::span<const std::span<const std::uint8_t>> pieces, bool& same);

inline std::error_code holdsExactly(const File& file, std::span<const std::uint8_t> bytes, bool& same)
{
    const std::span<const std::uint8_t> one[] = {bytes};
    return holdsExactly(file, std::span<const std::span<const std::uint8_t>>(one), same);
}

} // namespace platform
