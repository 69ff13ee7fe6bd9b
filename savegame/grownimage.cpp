#include "savegame/grownimage.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace savegame {

using base::checkedAdd;
using base::checkedMul;

namespace {

// What the zero blocks point into: a gain of up to 85 points needs 2295 bytes.
constexpr std::array<std::uint8_t, 4096> kZeros{};

std::int64_t insertionPoint(std::int32_t position, std::int32_t loadedStrength)
{
    return checkedAdd<std::int64_t>(checkedAdd<std::int64_t>(position, kStrengthRun),
                                    checkedMul<std::int64_t>(kBlockSize, loadedStrength));
}

} // namespace

void GrownPieces::clear()
{
    m_pieces.clear();
    m_changed.clear();
    m_size = 0;
}

bool inGrowthOrder(const Positions& positions, const MainSlotValues& loadedStrength)
{
    std::int64_t end = 0;
    for (int k : kGrowthOrder) {
        if (positions[k] < end)
            return false;
        end = insertionPoint(positions[k], loadedStrength[k]);
    }
    return true;
}

GrownPieces buildGrownImage(std::span<const std::uint8_t> image, const Positions& positions,
                            std::span<const ByteChange> records, const StrengthChange& strength,
                            Progress& progress, std::string_view fileName)
{
    MainSlotValues gain;
    std::int32_t total = 0;
    for (int k = kFighter; k <= kMage; ++k) {
        gain[k] = strength.saved[k] - strength.loaded[k];
        total = checkedAdd(total, gain[k]);
    }
    const std::int32_t oldSize = base::narrow<std::int32_t>(image.size());
    const std::int32_t newSize = checkedAdd(oldSize, checkedMul(kBlockSize, total));

    GrownPieces grown;
    // The bytes laid over the image, by index: the records, slot by slot,
    // then the Strength bytes as they are set, a later one winning. Each is
    // carried into the new file once, so m_changed never outgrows what is
    // reserved here and the pieces that point into it stay valid.
    std::map<std::size_t, std::uint8_t> laid;
    for (const ByteChange& c : records)
        laid.insert_or_assign(c.index, c.value);
    grown.m_changed.reserve(laid.size() + 4);
    progress.step();

    const auto addPiece = [&](std::span<const std::uint8_t> piece) {
        if (!piece.empty())
            grown.m_pieces.push_back(piece);
    };
    // The image's bytes [from, to), with what is laid over them.
    const auto carry = [&](std::size_t from, std::size_t to) {
        auto it = laid.lower_bound(from);
        for (std::size_t at = from; at < to;) {
            const std::size_t nextLaid = it == laid.end() ? to : std::min(it->first, to);
            addPiece(image.subspan(at, nextLaid - at));
            at = nextLaid;
            const std::size_t start = grown.m_changed.size();
            for (; it != laid.end() && it->first == at && at < to; ++it, ++at)
                grown.m_changed.push_back(it->second);
            addPiece(std::span<const std::uint8_t>(grown.m_changed).subspan(start));
        }
    };

    std::int64_t s = 0; // the next byte of the image to carry over
    std::int64_t t = 0; // where it lands in the new file
    // Carries image bytes s..last over; a range past either end carries what
    // fits and then fails with `failure`.
    const auto copyThrough = [&](std::int64_t last, const auto& failure) {
        if (last < s)
            return;
        const std::int64_t want = last - s + 1;
        const std::int64_t fits = std::clamp<std::int64_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(image.size()) - s, std::int64_t{newSize} - t), 0, want);
        carry(static_cast<std::size_t>(s), static_cast<std::size_t>(s + fits));
        s += fits;
        t += fits;
        if (fits < want)
            failure();
    };

    for (int k : kGrowthOrder) {
        const std::int32_t position = positions[k];
        if (gain[k] != 0) {
            const std::int64_t at = checkedAdd<std::int64_t>(position, kStrengthByte);
            if (at < 0 || at >= oldSize)
                throw FormatError(base::message(base::Msg::StrengthByteOutside, {possessive(k), base::arg(at),
                                                                             nameOfSource(fileName), base::arg(oldSize)}),
                                  at);
            const std::int64_t value = 3 * static_cast<std::int64_t>(strength.saved[k]);
            if (!std::in_range<std::uint8_t>(value))
                throw FormatError(base::message(base::Msg::StrengthByteTooLarge, {possessive(k), base::arg(strength.saved[k]),
                                                                              base::arg(value), base::arg(at)}),
                                  at);
            laid.insert_or_assign(static_cast<std::size_t>(at), static_cast<std::uint8_t>(value));
        }
        const std::int64_t runEnd = insertionPoint(position, strength.loaded[k]) - 1;
        copyThrough(runEnd, [&] {
            throw FormatError(base::message(base::Msg::StrengthRunPastEnd,
                                            {possessive(k), base::arg(strength.loaded[k]),
                                             base::arg(position + std::int64_t{kStrengthRun}), base::arg(runEnd),
                                             nameOfSource(fileName), base::arg(oldSize)}),
                              runEnd);
        });
        progress.step();
        const std::int64_t blocks = checkedMul<std::int64_t>(kBlockSize, gain[k]);
        for (std::int64_t left = blocks; left > 0;) {
            const std::int64_t n = std::min<std::int64_t>(left, static_cast<std::int64_t>(kZeros.size()));
            addPiece(std::span<const std::uint8_t>(kZeros).first(static_cast<std::size_t>(n)));
            left -= n;
        }
        t = checkedAdd<std::int64_t>(t, blocks);
        progress.step();
    }
    copyThrough(std::int64_t{oldSize} - 1, [&] {
        throw FormatError(base::message(base::Msg::RestDoesNotFit, {nameOfSource(fileName), base::arg(s)}), s);
    });
    grown.m_size = static_cast<std::size_t>(t);
    progress.step();
    return grown;
}

} // namespace savegame
