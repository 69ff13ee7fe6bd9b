#include "savegame/tdata.h"

#include "base/buffersearch.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "savegame/backup.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <vector>

namespace savegame {

using base::checkedAdd;
using base::checkedIndex;
using base::checkedMul;
using base::FileAccessError;
using sheet::StatCode;

namespace {

constexpr std::array<const char*, 6> kSearchNames{"galvek", "tessel", "brega", "MIRELA", "hadro", "venka"};

// The start of the file that holds the title and the player's name.
constexpr std::size_t kHeaderBytes =
    static_cast<std::size_t>(std::max(kTitleOffset + kTitleBuffer, kPlayerNameOffset + kPlayerNameBuffer));
// How much of the file is read and searched at a time: a huge page, small
// enough to stay in the cache between the two.
constexpr std::size_t kLoadStretch = std::size_t{2} << 20;

std::uint8_t lowByte(std::int64_t v)
{
    return static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) & 0xFFu);
}

std::uint8_t highByte(std::int64_t v)
{
    return static_cast<std::uint8_t>((static_cast<std::uint64_t>(v) >> 8) & 0xFFu);
}

std::int64_t readRecordValue(const Record& record, int offset, int width)
{
    const auto i = static_cast<std::size_t>(offset);
    if (width == 1)
        return record[i];
    return record[i] + 256 * record[i + 1];
}

} // namespace

const char* characterName(int slot)
{
    static constexpr std::array<const char*, 6> names{"Fighter", "Thief", "Monk", "Mage", "Hadro", "Venka"};
    return names.at(static_cast<std::size_t>(slot - 1));
}

TData::TData(ModuleGlobals& globals, sheet::Sheet& sheet, Progress& progress)
    : m_g(globals), m_sheet(sheet), m_progress(progress)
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

std::string TData::fileLabel() const
{
    return "'" + m_g.SaveFileName + "'";
}

// ---------------------------------------------------------------- loading

void TData::ReadSavegame(const std::string& fileName)
{
    const std::string label = "'" + fileName + "'";
    std::error_code ec;
    platform::File file = platform::File::openRead(fileName, ec);
    if (ec == std::errc::no_such_file_or_directory)
        throw FileAccessError("Cannot open " + label + ": there is no such file");
    if (ec)
        throw FileAccessError("Cannot open " + label + ": " + platform::describe(ec));
    const platform::FileId id = file.id(ec);
    if (ec)
        throw FileAccessError("Cannot open " + label + ": " + platform::describe(ec));
    const std::uint64_t size = file.size(ec);
    if (ec)
        throw FileAccessError("Cannot read the size of " + label + ": " + platform::describe(ec));
    if (size > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        throw base::RangeError();
    if (size == 0)
        throw FileAccessError("Cannot load " + label + ": the file is empty");
    // The file is held as one byte range. It is read from its end down, a
    // stretch at a time, and each stretch is searched for the names while it
    // is still in the cache; the characters are near the end, so most
    // searches end in the first stretch. The player's name comes from the
    // start of the file, which is read first.
    platform::ByteBuffer image;
    try {
        image.assignZeroed(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        throw base::Error("Not enough memory to load " + label);
    }
    const auto readRange = [&](std::size_t from, std::size_t to) {
        if (const std::error_code rc = file.readAt(from, image.bytes().subspan(from, to - from)))
            throw FileAccessError("Cannot read " + label + ": " + platform::describe(rc));
    };
    const std::size_t count = image.size();
    const std::size_t headerEnd = std::min(count, kHeaderBytes);
    readRange(0, headerEnd);

    // In the order the names are looked up below.
    std::vector<base::LastMatchScan> scans;
    scans.reserve(7);
    for (int k = 1; k <= 4; ++k)
        scans.emplace_back(FSearchNames[k]);
    scans.emplace_back(playerNameIn(image.data(), size).value_or(std::string()));
    for (int k = 5; k <= 6; ++k)
        scans.emplace_back(FSearchNames[k]);

    for (std::size_t end = count; end > headerEnd;) {
        const std::size_t from = std::max(headerEnd, (end - 1) / kLoadStretch * kLoadStretch);
        readRange(from, end);
        for (base::LastMatchScan& scan : scans)
            scan.scanFrom(image.data(), count, from);
        end = from;
    }
    file.close();

    // From here on the load replaces the savegame held so far; until it has
    // run to its end nothing may be saved.
    m_state = State::Partial;
    m_patches.clear();
    m_loadedId = id;
    m_g.SaveFileName = fileName;
    m_g.SaveFileSize = static_cast<std::int32_t>(size);
    m_progress.step();

    const std::uint8_t* bytes = image.data();
    copyText(bytes, size, FTitleOffset, FTitle.data(), kTitleBuffer);
    FTitleText = FTitle.data();
    m_progress.step();
    const std::int32_t lastNul = copyText(bytes, size, FPlayerNameOffset, FPlayerName.data(), kPlayerNameBuffer);
    FPlayerNameText = FPlayerName.data();
    m_progress.step();

    // A name that is not found takes the position found just before it.
    std::int32_t position = checkedAdd(lastNul, 1);
    for (int k = 1; k <= 4; ++k) {
        position = FCharPos[k] = searchLast(bytes, scans[static_cast<std::size_t>(k - 1)], position);
        m_progress.step();
    }
    position = FPlayerNamePos = searchLast(bytes, scans[4], position);
    m_progress.step();
    for (int k = 5; k <= 6; ++k) {
        position = FCharPos[k] = searchLast(bytes, scans[static_cast<std::size_t>(k)], position);
        m_progress.step();
    }

    m_g.FileImage = std::move(image);
    m_progress.step();

    decidePlayerSlot();
    m_progress.step();
    copyRecords();
    m_progress.step();
    fillSheet();
    m_progress.step();
    m_state = State::Loaded;
}

// The byte at `offset` always goes into the buffer's first byte, then the
// following bytes up to and including the first NUL among them; bytes past
// the end of the file read as NUL. Returns the index of the NUL stored last.
std::int32_t TData::copyText(const std::uint8_t* view, std::uint64_t size, std::int32_t offset, char* buffer,
                             int bufferSize)
{
    const auto byteAt = [&](std::int32_t at) {
        return static_cast<std::uint64_t>(at) < size ? static_cast<char>(view[at]) : '\0';
    };
    buffer[0] = byteAt(offset);
    for (std::int32_t i = 1;; ++i) {
        const char c = byteAt(checkedAdd(offset, i));
        buffer[checkedIndex(i, static_cast<std::size_t>(bufferSize))] = c;
        if (c == '\0')
            return i;
    }
}

// The name the load will read from the start of the file, or nothing where
// reading it stops the load.
std::optional<std::string> TData::playerNameIn(const std::uint8_t* view, std::uint64_t size)
{
    std::array<char, kPlayerNameBuffer> name{};
    try {
        copyText(view, size, FPlayerNameOffset, name.data(), kPlayerNameBuffer);
    } catch (const base::RangeError&) {
        return std::nullopt;
    }
    return std::string(name.data(), strnlen(name.data(), name.size()));
}

// The last non-overlapping match of the scan's name, or `candidate` when there
// is none.
std::int32_t TData::searchLast(const std::uint8_t* view, const base::LastMatchScan& scan, std::int32_t candidate)
{
    m_g.SearchPattern = scan.pattern();
    const std::uint8_t* match = scan.result(view, static_cast<std::size_t>(m_g.SaveFileSize));
    return match != nullptr ? static_cast<std::int32_t>(match - view) : candidate;
}

void TData::decidePlayerSlot()
{
    FPlayerSlot = 0;
    if (FCharPos[1] < 20)
        FPlayerSlot = 1;
    for (int k = 2; k <= 4; ++k) {
        if (FCharPos[k] == FCharPos[k - 1])
            FPlayerSlot = static_cast<std::uint8_t>(k);
    }
    if (FPlayerSlot >= 1 && FPlayerSlot <= 4)
        FCharPos[FPlayerSlot] = FPlayerNamePos;
    for (int k = 1; k <= 4; ++k) {
        if (FPlayerNamePos == FCharPos[k])
            FPlayerSlot = static_cast<std::uint8_t>(k);
    }
}

void TData::copyRecords()
{
    const platform::ByteBuffer& image = m_g.FileImage;
    for (int k = 1; k <= 6; ++k) {
        Record& record = FRecords[k];
        for (std::int32_t j = 0; j < kRecordSize; ++j)
            record[static_cast<std::size_t>(j)] =
                image.data()[checkedIndex(checkedAdd(FCharPos[k], j), image.size())];
    }
}

void TData::fillSheet()
{
    for (int slot = 1; slot <= 6; ++slot) {
        for (const RecordField& f : recordFields(slot)) {
            const std::int64_t value = readRecordValue(FRecords[slot], f.offset, f.width(slot));
            sheet::NumberField& field = m_sheet.field(f.code, slot);
            field.setValue(static_cast<long double>(value));
            if (f.code == StatCode::ST) {
                field.setMinValue(static_cast<long double>(value));
                // The growth counts from the Strength in the file, also where the
                // field cannot take it as its minimum (above 23).
                m_strengthBaseline[slot] = static_cast<std::int32_t>(value);
            }
        }
    }
}

// ----------------------------------------------------------------- saving

SaveResult TData::WriteSavegame()
{
    switch (m_state) {
    case State::Empty:
        throw SaveRefusedError("There is no savegame to save: load one first");
    case State::Partial:
        throw SaveRefusedError("Cannot save " + fileLabel()
                               + ": its last load did not run to its end; load it again first");
    case State::Written:
        throw SaveRefusedError("Cannot save " + fileLabel()
                               + " again: it has changed since it was loaded; load it again first");
    case State::Loaded:
        break;
    }
    m_patches.clear();
    try {
        StoreSheet();
        return RewriteSavegame();
    } catch (...) {
        revertPatches();
        throw;
    }
}

void TData::setImageByte(std::int64_t index, std::uint8_t value)
{
    platform::ByteBuffer& image = m_g.FileImage;
    const std::size_t i = checkedIndex(index, image.size());
    m_patches.push_back({i, image.data()[i], value});
    image.data()[i] = value;
}

void TData::revertPatches()
{
    for (auto it = m_patches.rbegin(); it != m_patches.rend(); ++it)
        m_g.FileImage.data()[it->index] = it->before;
}

void TData::reapplyPatches()
{
    for (const Patch& p : m_patches)
        m_g.FileImage.data()[p.index] = p.after;
}

void TData::StoreSheet()
{
    for (int slot = 1; slot <= 6; ++slot) {
        Record& record = FRecords[slot];
        for (const RecordField& f : recordFields(slot)) {
            const std::int64_t value = sheet::truncateValue(m_sheet.field(f.code, slot).value());
            const auto at = static_cast<std::size_t>(f.offset);
            if (f.width(slot) == 2) {
                record[at + 1] = highByte(value);
                record[at] = lowByte(value);
            } else {
                record[at] = base::narrow<std::uint8_t>(value);
            }
        }
    }
    for (int k = 1; k <= 6; ++k) {
        for (std::int32_t j = 0; j < kRecordSize; ++j)
            setImageByte(checkedAdd(FCharPos[k], j), FRecords[k][static_cast<std::size_t>(j)]);
    }
    m_progress.step();
}

SaveResult TData::RewriteSavegame()
{
    std::array<std::int32_t, 5> gain{};
    std::int32_t total = 0;
    for (int k = 1; k <= 4; ++k) {
        const std::int32_t now = FRecords[k][kStrengthOffset];
        gain[static_cast<std::size_t>(k)] = now - m_strengthBaseline[k];
        if (now < m_strengthBaseline[k])
            throw SaveRefusedError("Cannot save " + fileLabel() + ": the " + characterName(k) + "'s Strength ("
                                   + std::to_string(now) + ") is below the Strength the savegame holds ("
                                   + std::to_string(m_strengthBaseline[k]) + "). Nothing was written");
        total = checkedAdd(total, gain[static_cast<std::size_t>(k)]);
    }
    if (total > 0) {
        // Each character's stretch up to its insertion point must end before the
        // next one in the growth order begins, or the blocks land in wrong places.
        std::int64_t end = 0;
        for (int k : kGrowthOrder) {
            if (FCharPos[k] < end)
                throw SaveRefusedError("Cannot save " + fileLabel()
                                       + ": its characters do not lie in the order Monk, Fighter, Mage, Thief, "
                                         "so the Strength gained cannot be stored. Nothing was written");
            end = checkedAdd<std::int64_t>(checkedAdd<std::int64_t>(FCharPos[k], kStrengthRun),
                                           checkedMul<std::int64_t>(kBlockSize, m_strengthBaseline[k]));
        }
    }
    buildGrownImage(gain);
    return writeFile();
}

void TData::buildGrownImage(const std::array<std::int32_t, 5>& gain)
{
    std::int32_t total = 0;
    for (int k = 1; k <= 4; ++k)
        total = checkedAdd(total, gain[static_cast<std::size_t>(k)]);
    const std::int32_t newSize = checkedAdd(m_g.SaveFileSize, checkedMul(kBlockSize, total));
    try {
        m_g.GrownImage.assignZeroed(static_cast<std::size_t>(newSize));
    } catch (const std::bad_alloc&) {
        throw base::Error("Not enough memory to save " + fileLabel() + ". Nothing was written");
    }
    m_progress.step();

    const platform::ByteBuffer& source = m_g.FileImage;
    platform::ByteBuffer& target = m_g.GrownImage;
    std::int64_t s = 0;
    std::int64_t t = 0;
    // Copies source bytes s..last to t on; a range past either end copies what
    // fits and then fails.
    const auto copyThrough = [&](std::int64_t last) {
        if (last < s)
            return;
        const std::int64_t want = last - s + 1;
        const std::int64_t fits = std::clamp<std::int64_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(source.size()) - s,
                                   static_cast<std::int64_t>(target.size()) - t),
            0, want);
        if (fits > 0)
            std::memcpy(target.data() + t, source.data() + s, static_cast<std::size_t>(fits));
        s += fits;
        t += fits;
        if (fits < want)
            throw base::RangeError();
    };

    for (int k : kGrowthOrder) {
        const std::int32_t position = FCharPos[k];
        const std::int32_t added = gain[static_cast<std::size_t>(k)];
        if (added != 0) {
            const std::int64_t at = checkedAdd<std::int64_t>(position, kStrengthByte);
            checkedIndex(at, source.size());
            setImageByte(at, base::narrow<std::uint8_t>(3 * FRecords[k][kStrengthOffset]));
        }
        copyThrough(checkedAdd<std::int64_t>(checkedAdd<std::int64_t>(position, kStrengthRun - 1),
                                             checkedMul<std::int64_t>(kBlockSize, m_strengthBaseline[k])));
        m_progress.step();
        t = checkedAdd<std::int64_t>(t, checkedMul<std::int64_t>(kBlockSize, added));
        m_progress.step();
    }
    copyThrough(static_cast<std::int64_t>(m_g.SaveFileSize) - 1);
    m_progress.step();
}

SaveResult TData::writeFile()
{
    // The file must still be what was loaded: FileImage without this save's
    // changes.
    revertPatches();
    ReplaceOptions options;
    options.expected = ExpectedFile{m_loadedId, m_g.FileImage.bytes()};
    options.hook = &m_replaceHook;
    options.progress = &m_progress;
    SaveResult result;
    result.backupPath = replaceSavegame(m_g.SaveFileName, m_g.GrownImage.bytes(), options);
    reapplyPatches();
    // The file no longer holds what was loaded.
    m_state = State::Written;
    m_g.SaveFileSize = static_cast<std::int32_t>(m_g.GrownImage.size());
    result.newSize = m_g.SaveFileSize;
    pruneBackups(m_g.SaveFileName, result.backupPath);
    return result;
}

// ------------------------------------------------------------------- rest

void TData::Rest(int slot)
{
    m_sheet.field(StatCode::KA, slot).setValue(m_sheet.field(StatCode::KG, slot).value());
    if (slot == kMonk || slot == kMage)
        m_sheet.field(StatCode::WA, slot).setValue(m_sheet.field(StatCode::WG, slot).value());
    Record& record = FRecords[slot];
    const auto days = [&](std::int64_t factor) {
        return checkedMul(sheet::truncateValue(m_sheet.field(StatCode::TA, slot).value()), factor);
    };
    record[kRestOffset] = lowByte(days(100));
    record[kRestOffset + 1] = highByte(days(100));
    record[kRestOffset + 2] = lowByte(days(100));
    record[kRestOffset + 3] = highByte(days(100));
    record[kRestOffset + 4] = lowByte(days(50));
    record[kRestOffset + 5] = highByte(days(50));
}

} // namespace savegame
