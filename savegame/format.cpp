/*
 * Handles a savegame as bytes in memory: little-endian values behind checked indexes, header
 * texts, the search for the characters' names, and the records copied out or turned into a list of
 * byte changes. The player's name has to be known first, because CharacterSearch looks for it
 * along with the six search names. decidePlayerSlot may then replace one of the positions found,
 * so it belongs before copyRecords and recordBytes, which take the positions as given. Texts and
 * records that do not fit end in a FormatError, whose detail describeError adds to the general
 * message.
 */
#include "savegame/format.h"

#include "base/text.h"

#include "sheet/fieldtable.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace savegame {

using base::checkedAdd;
using base::checkedIndex;
using base::checkedMul;

namespace {


// The step through an unsigned type makes negative values wrap in a defined way: -1 gives 65535,
// and 65536 gives 0.
std::uint16_t low16(std::int64_t value)
{
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFFu);
}

// Throws where the record of `slot` at `position` does not lie wholly in an
// image of `size` bytes; returns how many of its bytes do.
std::size_t checkRecordInImage(std::int32_t position, int slot, std::size_t size, std::string_view fileName,
                               bool throwing)
{
    // Computed in 64 bits and signed, so a position past the end gives a negative count, which the
    // clamp turns into 0. Position 1234 in 1300 bytes leaves 66. A negative position makes this
    // larger than the image, which is why the sign is tested separately below.
    const std::int64_t left = static_cast<std::int64_t>(size) - position;
    const auto inside = static_cast<std::size_t>(std::clamp<std::int64_t>(left, 0, kRecordSize));
    if (!throwing || (position >= 0 && inside == static_cast<std::size_t>(kRecordSize)))
        return position < 0 ? 0 : inside;
    if (position < 0)
        throw FormatError(
            base::message(base::Msg::RecordBeforeStart, {possessive(slot), base::arg(position), nameOfSource(fileName)}),
            position);
    throw FormatError(base::message(base::Msg::RecordPastEnd,
                                    {possessive(slot), base::arg(position), nameOfSource(fileName), base::arg(size)}),
                      position);
}

} // namespace

const char* characterName(int slot)
{
    // Slot 0 becomes a huge index through the cast, which at() rejects.
    return kCharacters.at(static_cast<std::size_t>(slot - 1)).name;
}

std::string possessive(int slot)
{
    return base::message((slot <= kMage ? base::Msg::PossessiveMain : base::Msg::PossessiveCompanion),
                         {characterName(slot)});
}

std::string describeError(const base::Error& e)
{
    if (const auto* format = dynamic_cast<const FormatError*>(&e))
        return std::string(e.what()) + ": " + format->detail();
    return e.what();
}

std::string nameOfSource(std::string_view fileName)
{
    if (fileName.empty())
        return base::message(base::Msg::TheSavegame);
    return base::quoted(fileName);
}

// ------------------------------------------------------------------ values

std::uint8_t readU8(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return bytes[checkedIndex(offset, bytes.size())];
}

std::uint16_t readU16le(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    // Checking the higher index covers both bytes. The low byte comes first: 0x2C followed by 0x01
    // reads as 300.
    const std::size_t high = checkedIndex(checkedAdd<std::size_t>(offset, 1), bytes.size());
    return static_cast<std::uint16_t>(bytes[offset] | bytes[high] << 8);
}

void writeU8(std::span<std::uint8_t> bytes, std::size_t offset, std::uint8_t value)
{
    bytes[checkedIndex(offset, bytes.size())] = value;
}

void writeU16le(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value)
{
    // Both indexes are settled before the first store, so a failed check never leaves half a value
    // behind.
    const std::size_t high = checkedIndex(checkedAdd<std::size_t>(offset, 1), bytes.size());
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFFu);
    bytes[high] = static_cast<std::uint8_t>(value >> 8);
}

std::int64_t readField(const Record& record, const RecordField& field, int slot)
{
    const auto at = static_cast<std::size_t>(field.offset);
    return field.width(slot) == 2 ? readU16le(record, at) : readU8(record, at);
}

void writeField(Record& record, const RecordField& field, int slot, std::int64_t value)
{
    const auto at = static_cast<std::size_t>(field.offset);
    if (field.width(slot) == 2) {
        writeU16le(record, at, low16(value));
        return;
    }
    if (!std::in_range<std::uint8_t>(value))
        throw FormatError(base::message(base::Msg::FieldDoesNotFitByte,
                                         {std::string(sheet::statCodeName(field.code)) + std::to_string(slot),
                                          base::arg(value), possessive(slot), base::arg(field.offset)}),
                          std::nullopt);
    writeU8(record, at, static_cast<std::uint8_t>(value));
}

void writeRestFields(Record& record, std::int64_t days)
{
    // For 3 days the fields become 300, 300 and 150; for 700 days the hundredfold wraps from 70000
    // to 4464. Both products are ready before the first write, so a failing multiplication leaves
    // the record untouched.
    const std::uint16_t hundredfold = low16(checkedMul<std::int64_t>(days, 100));
    const std::uint16_t fiftyfold = low16(checkedMul<std::int64_t>(days, 50));
    writeU16le(record, kRestOffset, hundredfold);
    writeU16le(record, kRestOffset + 2, hundredfold);
    writeU16le(record, kRestOffset + 4, fiftyfold);
}

// ------------------------------------------------------------ header texts

namespace {

std::uint8_t byteOrNul(std::span<const std::uint8_t> file, std::int32_t at)
{
    // The sign is tested before the cast, since a negative offset would otherwise turn into a
    // large index. Offsets outside the file on either side read as NUL.
    return std::in_range<std::size_t>(at) && static_cast<std::size_t>(at) < file.size() ? file[static_cast<std::size_t>(at)]
                                                                                          : 0;
}

} // namespace

std::optional<std::int32_t> headerTextEnd(std::span<const std::uint8_t> file, std::int32_t offset, int room)
{
    // Starts at 1 because the first byte is copied whatever it is: the bytes 00 41 00 end at index
    // 2, not 0.
    for (std::int32_t i = 1; i < room; ++i) {
        if (byteOrNul(file, checkedAdd(offset, i)) == 0)
            return i;
    }
    return std::nullopt;
}

std::int32_t copyHeaderText(std::span<const std::uint8_t> file, std::int32_t offset, std::span<char> buffer,
                            std::string_view what, std::string_view fileName)
{
    const int room = base::narrow<int>(buffer.size());
    const std::optional<std::int32_t> end = headerTextEnd(file, offset, room);
    // An end at index 5 means 6 bytes with the NUL. Without an end the whole buffer is filled
    // before the error is thrown.
    const std::int32_t copied = end ? *end + 1 : room;
    for (std::int32_t i = 0; i < copied; ++i)
        buffer[static_cast<std::size_t>(i)] = static_cast<char>(byteOrNul(file, checkedAdd(offset, i)));
    if (!end)
        throw FormatError(base::message(base::Msg::HeaderTextTooLong,
                                         {nameOfSource(fileName), what, base::arg(room - 1), base::arg(offset)}),
                          offset);
    return *end;
}

std::optional<std::string> playerNameIn(std::span<const std::uint8_t> file)
{
    // Uses the same end rule as copyHeaderText, so a name that would not fit the buffer gives
    // nothing here instead of an exception.
    const std::optional<std::int32_t> end = headerTextEnd(file, kPlayerNameOffset, kPlayerNameBuffer);
    if (!end)
        return std::nullopt;
    std::string name;
    // A name whose first byte is NUL reads as empty, whatever follows it.
    for (std::int32_t i = 0; i < *end; ++i) {
        const std::uint8_t c = byteOrNul(file, kPlayerNameOffset + i);
        if (c == 0)
            break;
        name += static_cast<char>(c);
    }
    return name;
}

// ------------------------------------------------- locating the characters

CharacterSearch::CharacterSearch(const base::SlotArray<const char*, 6>& searchNames, std::string playerName)
{
    m_scans.reserve(kSearches);
    for (int k = kFighter; k <= kMage; ++k)
        m_scans.emplace_back(searchNames[k]);
    // The order of the scans is fixed: result() tells the player's name by its index, 4, and
    // derives the slots from the indexes around it.
    m_scans.emplace_back(std::move(playerName));
    for (int k = 5; k <= 6; ++k)
        m_scans.emplace_back(searchNames[k]);
}

void CharacterSearch::scanFrom(std::span<const std::uint8_t> image, std::size_t from)
{
    for (base::LastMatchScan& scan : m_scans)
        scan.scanFrom(image.data(), image.size(), from);
}

Located CharacterSearch::result(std::span<const std::uint8_t> image, std::int32_t fighterFallback,
                                const std::function<void(const std::string&)>& searched) const
{
    Located located;
    // Carried from one search to the next, so a missing name inherits the position before it. With
    // the Fighter at 900 and no Thief found, the Thief also gets 900, and decidePlayerSlot reads
    // that equality as a missing name.
    std::int32_t candidate = fighterFallback;
    for (std::size_t i = 0; i < m_scans.size(); ++i) {
        const std::uint8_t* match = m_scans[i].result(image.data(), image.size());
        if (match != nullptr)
            candidate = static_cast<std::int32_t>(match - image.data());
        // Indexes 0 to 3 are slots 1 to 4. After the player's name at 4, indexes 5 and 6 are
        // already the slot numbers.
        if (i == kPlayerNameSearch)
            located.playerName = candidate;
        else
            located.characters[static_cast<int>(i < kPlayerNameSearch ? i + 1 : i)] = candidate;
        if (searched)
            searched(m_scans[i].pattern());
    }
    return located;
}

std::uint8_t decidePlayerSlot(Located& located)
{
    Positions& pos = located.characters;
    std::uint8_t slot = 0;
    // The Fighter has no character before it to share a position with, so a missing one is
    // recognised by a position below the lowest it can have.
    if (pos[kFighter] < kLowestFighterPosition)
        slot = kFighter;
    // Positions 900, 900, 1500, 2100 make the Thief the missing one. If several qualify, the last
    // wins and the others keep their shared position. The replacement waits until after the loop,
    // because changing a position here would upset the next comparison.
    for (int k = kThief; k <= kMage; ++k) {
        if (pos[k] == pos[k - 1])
            slot = static_cast<std::uint8_t>(k);
    }
    if (slot != 0)
        pos[slot] = located.playerName;
    // Also finds the slot when no name was missing but the player's name matched at a character's
    // own position. Among equal positions the highest slot wins.
    for (int k = kFighter; k <= kMage; ++k) {
        if (located.playerName == pos[k])
            slot = static_cast<std::uint8_t>(k);
    }
    return slot;
}

// ----------------------------------------------------------------- records

void copyRecords(std::span<const std::uint8_t> image, const Positions& positions, Records& records,
                 std::string_view fileName)
{
    for (int k = 1; k <= 6; ++k) {
        const std::int32_t position = positions[k];
        // The first call only counts, so the part inside the image is copied before the second
        // call throws. Bytes past the end keep what the record held before. A count of 0 also
        // keeps a negative position out of the pointer arithmetic.
        const std::size_t inside = checkRecordInImage(position, k, image.size(), fileName, false);
        if (inside > 0)
            std::memcpy(records[k].data(), image.data() + position, inside);
        checkRecordInImage(position, k, image.size(), fileName, true);
    }
}

std::vector<ByteChange> recordBytes(std::size_t imageSize, const Positions& positions, const Records& records,
                                    std::string_view fileName)
{
    std::vector<ByteChange> changes;
    changes.reserve(6 * kRecordSize);
    for (int k = 1; k <= 6; ++k) {
        // Must precede the cast below, which would turn a negative position into a huge index. The
        // image itself is not touched, so a throw at a later slot loses nothing but the list.
        checkRecordInImage(positions[k], k, imageSize, fileName, true);
        for (std::size_t j = 0; j < kRecordSize; ++j)
            changes.push_back({static_cast<std::size_t>(positions[k]) + j, records[k][j]});
    }
    return changes;
}

} // namespace savegame
