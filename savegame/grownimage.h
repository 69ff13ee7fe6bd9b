#pragma once
// The savegame a save writes, decided from what was loaded and what the
// records hold now: the loaded bytes with the six records laid over them,
// each changed Strength byte, and 27 zero bytes behind a main character's
// Strength run for every point of Strength gained. It is held as pieces that
// point into the loaded image, so the new file is gathered from them in one
// write and the savegame is never copied.

#include "savegame/format.h"
#include "savegame/progress.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace savegame {

// The Strength of each main character as the savegame holds it, and as it is
// to be saved.
struct StrengthChange {
    MainSlotValues loaded;
    MainSlotValues saved;
};

// Whether each character's stretch from its name to the end of its Strength
// run ends before the next one in growth order begins, as the growth needs.
bool inGrowthOrder(const Positions& positions, const MainSlotValues& loadedStrength);

class GrownPieces {
public:
    // The new file's bytes, in order; they point into the image the pieces
    // were built from, which must outlive them.
    std::span<const std::span<const std::uint8_t>> pieces() const { return m_pieces; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_pieces.empty(); }
    void clear();

private:
    friend GrownPieces buildGrownImage(std::span<const std::uint8_t>, const Positions&, std::span<const ByteChange>,
                                       const StrengthChange&, Progress&, std::string_view);

    std::vector<std::span<const std::uint8_t>> m_pieces;
    std::vector<std::uint8_t> m_changed; // the bytes laid over the image; pieces point into it
    std::size_t m_size = 0;
};

// The new savegame from `image` as loaded, the records' bytes (recordBytes,
// later ones winning) and the Strength change. Every gain is at least 0 and,
// when one is above 0, the characters lie in growth order. Steps `progress`
// ten times. A Strength byte or run outside the image: FormatError.
GrownPieces buildGrownImage(std::span<const std::uint8_t> image, const Positions& positions,
                            std::span<const ByteChange> records, const StrengthChange& strength,
                            Progress& progress, std::string_view fileName);

} // namespace savegame
