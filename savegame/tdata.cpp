#include "savegame/tdata.h"

#include <cstring>

namespace savegame {

namespace {

constexpr std::array<const char*, 6> kSearchNames{"galvek", "tessel", "brega", "MIRELA", "hadro", "venka"};

} // namespace

TData::TData()
{
    for (int k = 1; k <= 6; ++k)
        FSearchNames[k] = kSearchNames[static_cast<std::size_t>(k - 1)];
}

std::string TData::title() const
{
    return std::string(FTitle.data(), strnlen(FTitle.data(), FTitle.size()));
}

std::string TData::playerName() const
{
    return std::string(FPlayerName.data(), strnlen(FPlayerName.data(), FPlayerName.size()));
}

} // namespace savegame
