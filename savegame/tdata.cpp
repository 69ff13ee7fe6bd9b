/*
 * Fills in the six names a load searches for and copies the header texts out of their fixed
 * buffers as strings.
 */
#include "savegame/tdata.h"

#include <cstring>

namespace savegame {

TData::TData()
{
    for (int k = 1; k <= 6; ++k)
        FSearchNames[k] = kCharacters[static_cast<std::size_t>(k - 1)].searchName;
}

std::string TData::title() const
{
    // strnlen stops at the buffer's end, so a title that fills it without a NUL is still read
    // within bounds.
    return std::string(FTitle.data(), strnlen(FTitle.data(), FTitle.size()));
}

std::string TData::playerName() const
{
    return std::string(FPlayerName.data(), strnlen(FPlayerName.data(), FPlayerName.size()));
}

} // namespace savegame
