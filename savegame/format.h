#pragma once
// The savegame's format as functions of bytes: reading and writing its
// values, copying the header texts, locating the characters, the player-slot
// rules and the records. No file, no sheet: the Session puts these together
// with the file access and the form; savegame/grownimage.h builds the save.

#include "base/buffersearch.h"
#include "base/checked.h"
#include "base/errors.h"
#include "base/slotarray.h"
#include "platform/bytebuffer.h"
#include "savegame/layout.h"
#include "savegame/progress.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace savegame {

using Record = std::array<std::uint8_t, kRecordSize>;
using Positions = base::SlotArray<std::int32_t, 6>;
using Records = base::SlotArray<Record, 6>;
// One value per main character (slots 1 to 4).
using MainSlotValues = base::SlotArray<std::int32_t, 4>;

// A failure of the format: the run-time range failure the player is shown,
// with what failed and where for whoever wants to know more.
class FormatError : public base::RangeError {
public:
    FormatError(std::string detail, std::optional<std::int64_t> offset)
        : m_detail(std::move(detail)), m_offset(offset)
    {
    }
    // What failed, where, and in which file: "the Fighter's record at offset
    // 1234 runs past the end of 'SAVE3.sav' (size 1300)".
    const std::string& detail() const { return m_detail; }
    // The byte offset in the file where it failed, where there is one.
    std::optional<std::int64_t> offset() const { return m_offset; }

private:
    std::string m_detail;
    std::optional<std::int64_t> m_offset;
};

// The text an error gives the player in one line: the run-time text, and
// for a format error what failed and where.
std::string describeError(const base::Error& e);

// How a message names the bytes: the file's name in quotes, or "the savegame"
// where the bytes come from no file.
std::string nameOfSource(std::string_view fileName);
// How a message names a character's things: "the Fighter's", "Hadro's".
std::string possessive(int slot);

// ------------------------------------------------ values, checked by index

std::uint8_t readU8(std::span<const std::uint8_t> bytes, std::size_t offset);
std::uint16_t readU16le(std::span<const std::uint8_t> bytes, std::size_t offset);
void writeU8(std::span<std::uint8_t> bytes, std::size_t offset, std::uint8_t value);
void writeU16le(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value);

// A record field's value as the sheet shows it.
std::int64_t readField(const Record& record, const RecordField& field, int slot);
// Stores a value from the sheet: a 16-bit field takes it modulo 65536, a byte
// field only 0 to 255 (otherwise FormatError, and the byte stays as it was).
void writeField(Record& record, const RecordField& field, int slot, std::int64_t value);
// The three rest fields of a character resting for `days`.
void writeRestFields(Record& record, std::int64_t days);

// ---------------------------------------------------------- header texts

// A header text as loading copies it: the byte at `offset` always, then the
// following bytes up to and including the first NUL among them; bytes at or
// past the end of the file read as NUL. The index of that NUL within the copy,
// or nothing when the copy would not fit a buffer of `room` bytes.
std::optional<std::int32_t> headerTextEnd(std::span<const std::uint8_t> file, std::int32_t offset, int room);

// Copies the header text at `offset` into `buffer` and returns the index of
// the NUL stored last. A text too long for the buffer fills it and then
// stops with FormatError; `what` names it ("title").
std::int32_t copyHeaderText(std::span<const std::uint8_t> file, std::int32_t offset, std::span<char> buffer,
                            std::string_view what, std::string_view fileName);

// The player's name the load will search for, or nothing where copying it
// stops the load.
std::optional<std::string> playerNameIn(std::span<const std::uint8_t> file);

// --------------------------------------------------- locating the characters

// Where the names lie: a position for each slot and the player's name's.
struct Located {
    Positions characters;
    std::int32_t playerName = 0;
};

// The searches of loading: the six search names and the player's name, each
// for its last non-overlapping match. The image may be filled from its end
// down, a stretch at a time, and each stretch searched while it is in the
// cache.
class CharacterSearch {
public:
    CharacterSearch(const base::SlotArray<const char*, 6>& searchNames, std::string playerName);

    // Bytes [from, end) of `image` are in place; each call's `from` is below
    // the one before.
    void scanFrom(std::span<const std::uint8_t> image, std::size_t from);

    // With the whole image in place: the positions, in search order. A name
    // that is not found takes the position found just before it, the Fighter
    // `fighterFallback`. `searched` is told each name as its search ends.
    Located result(std::span<const std::uint8_t> image, std::int32_t fighterFallback,
                   const std::function<void(const std::string& name)>& searched = {}) const;

private:
    // Fighter, Thief, Monk, Mage, the player's name, the two companions.
    static constexpr int kSearches = 7;
    static constexpr std::size_t kPlayerNameSearch = 4;
    std::vector<base::LastMatchScan> m_scans;
};

// The player-slot rules. Gives the main slot (1 to 4) the player plays, or 0;
// the position of a main character whose name is missing becomes the player
// name's.
std::uint8_t decidePlayerSlot(Located& located);

// ------------------------------------------------------------- records

// The six records at their positions. A record that leaves the image stops
// with FormatError, the records before it copied, and the failing one up to
// the image's end.
void copyRecords(std::span<const std::uint8_t> image, const Positions& positions, Records& records,
                 std::string_view fileName);

// A byte of the image that a save sets.
struct ByteChange {
    std::size_t index;
    std::uint8_t value;
};

// The bytes that laying the six records over the image sets, slot by slot,
// where a later slot wins. A record that leaves the image: FormatError.
std::vector<ByteChange> recordBytes(std::size_t imageSize, const Positions& positions, const Records& records,
                                    std::string_view fileName);

} // namespace savegame
