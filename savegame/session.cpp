#include "savegame/session.h"

#include "base/text.h"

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
using base::FileAccessError;
using sheet::StatCode;

namespace {

// The start of the file that holds the title and the player's name.
constexpr std::size_t kHeaderBytes =
    static_cast<std::size_t>(std::max(kTitleOffset + kTitleBuffer, kPlayerNameOffset + kPlayerNameBuffer));
// How much of the file is read and searched at a time: a huge page, small
// enough to stay in the cache between the two.
constexpr std::size_t kLoadStretch = std::size_t{2} << 20;
// A savegame's size is held in a signed 32-bit integer.
constexpr std::int64_t kLargestSavegame = std::numeric_limits<std::int32_t>::max();

} // namespace

Session::Session(sheet::Sheet& sheet, Progress& progress) : m_sheet(sheet), m_progress(progress) {}

void Session::release()
{
    m_globals.FileImage.clear();
    m_globals.GrownImage.clear();
}

std::string Session::fileLabel() const
{
    return base::quoted(m_globals.SaveFileName);
}

// ---------------------------------------------------------------- loading

void Session::ReadSavegame(const std::string& fileName)
{
    FileContent content = readAndSearch(fileName, m_data.FSearchNames);

    // From here on the load replaces the savegame held so far; until it has
    // run to its end nothing may be saved.
    m_state = State::Partial;
    m_loadedId = content.id;
    m_globals.SaveFileName = fileName;
    m_globals.SaveFileSize = static_cast<std::int32_t>(content.image.size());
    m_progress.step();

    const std::span<const std::uint8_t> bytes = content.image.bytes();
    copyHeaderText(bytes, m_data.FTitleOffset, m_data.FTitle, base::message(base::Msg::TitleWord), fileName);
    m_data.FTitleText = m_data.FTitle.data();
    m_progress.step();
    const std::int32_t lastNul = copyHeaderText(bytes, m_data.FPlayerNameOffset, m_data.FPlayerName,
                                                base::message(base::Msg::PlayerNameWord), fileName);
    m_data.FPlayerNameText = m_data.FPlayerName.data();
    m_progress.step();

    Located located = content.search.result(bytes, checkedAdd(lastNul, 1), [this](const std::string& name) {
        m_globals.SearchPattern = name;
        m_progress.step();
    });
    m_data.FPlayerNamePos = located.playerName;

    m_globals.FileImage = std::move(content.image);
    m_progress.step();

    m_data.FPlayerSlot = decidePlayerSlot(located);
    m_data.FCharPos = located.characters;
    m_progress.step();
    copyRecords(m_globals.FileImage.bytes(), m_data.FCharPos, m_data.FRecords, fileName);
    m_progress.step();
    fillSheet();
    m_progress.step();
    m_state = State::Loaded;
}

// Opens the file, which it only reads, and reads it whole. The image is read
// from its end down, a stretch at a time, and each stretch is searched for
// the names while it is still in the cache; the characters are near the end,
// so most searches end in the first stretch. The player's name comes from the
// start of the file, which is read first. A file that cannot be opened or
// read raises FileAccessError.
Session::FileContent Session::readAndSearch(const std::string& fileName, const base::SlotArray<const char*, 6>& names)
{
    const std::string label = nameOfSource(fileName);
    std::error_code ec;
    platform::File file = platform::File::openRead(fileName, ec);
    if (ec == std::errc::no_such_file_or_directory)
        throw FileAccessError(base::message(base::Msg::CannotOpenNoSuchFile, {label}));
    if (ec)
        throw FileAccessError(base::message(base::Msg::CannotOpen, {label, platform::describe(ec)}));
    const platform::FileId id = file.id(ec);
    if (ec)
        throw FileAccessError(base::message(base::Msg::CannotOpen, {label, platform::describe(ec)}));
    const std::uint64_t size = file.size(ec);
    if (ec)
        throw FileAccessError(base::message(base::Msg::CannotReadSizeOf, {label, platform::describe(ec)}));
    if (size > static_cast<std::uint64_t>(kLargestSavegame))
        throw FormatError(base::message(base::Msg::LargerThanASavegame, {label, base::arg(size)}), std::nullopt);
    if (size == 0)
        throw FileAccessError(base::message(base::Msg::FileIsEmpty, {label}));

    platform::ByteBuffer image;
    try {
        image.assignZeroed(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        throw base::Error(base::message(base::Msg::NotEnoughMemoryToLoad, {label}));
    }
    const auto readRange = [&](std::size_t from, std::size_t to) {
        if (const std::error_code rc = file.readAt(from, image.bytes().subspan(from, to - from)))
            throw FileAccessError(base::message(base::Msg::CannotRead, {label, platform::describe(rc)}));
    };
    const std::size_t count = image.size();
    const std::size_t headerEnd = std::min(count, kHeaderBytes);
    readRange(0, headerEnd);

    CharacterSearch search(names, playerNameIn(image.bytes()).value_or(std::string()));
    for (std::size_t end = count; end > headerEnd;) {
        const std::size_t from = std::max(headerEnd, (end - 1) / kLoadStretch * kLoadStretch);
        readRange(from, end);
        search.scanFrom(image.bytes(), from);
        end = from;
    }
    file.close();
    return {id, std::move(image), std::move(search)};
}

void Session::fillSheet()
{
    for (int slot = 1; slot <= 6; ++slot) {
        for (const RecordField& f : recordFields(slot)) {
            const std::int64_t value = readField(m_data.FRecords[slot], f, slot);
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

SaveResult Session::WriteSavegame()
{
    switch (m_state) {
    case State::Empty:
        throw SaveRefusedError(base::message(base::Msg::SaveNoSavegame));
    case State::Partial:
        throw SaveRefusedError(base::message(base::Msg::SaveLoadUnfinished, {fileLabel()}));
    case State::Written:
        throw SaveRefusedError(base::message(base::Msg::SaveAgain, {fileLabel()}));
    case State::Loaded:
        break;
    }
    try {
        return RewriteSavegame(StoreSheet());
    } catch (...) {
        // The pieces of a save that failed are of no use to a later one.
        m_globals.GrownImage.clear();
        throw;
    }
}

// The sheet into the records, where the Rest command's changes already are;
// gives the records' bytes, each checked to lie in FileImage. FileImage
// itself stays the file as loaded: the save lays the records over it in the
// pieces it writes.
std::vector<ByteChange> Session::StoreSheet()
{
    for (int slot = 1; slot <= 6; ++slot) {
        for (const RecordField& f : recordFields(slot))
            writeField(m_data.FRecords[slot], f, slot, sheet::truncateValue(m_sheet.field(f.code, slot).value()));
    }
    std::vector<ByteChange> records =
        recordBytes(m_globals.FileImage.size(), m_data.FCharPos, m_data.FRecords, m_globals.SaveFileName);
    m_progress.step();
    return records;
}

StrengthChange Session::strengthChange() const
{
    StrengthChange change;
    for (int k = kFighter; k <= kMage; ++k) {
        change.loaded[k] = m_strengthBaseline[k];
        change.saved[k] = m_data.FRecords[k][kStrengthOffset];
    }
    return change;
}

SaveResult Session::RewriteSavegame(const std::vector<ByteChange>& records)
{
    const StrengthChange strength = strengthChange();
    bool grows = false;
    for (int k = kFighter; k <= kMage; ++k) {
        if (strength.saved[k] < strength.loaded[k])
            // Above the highest a field takes, the clamp brought it down,
            // and no edit can bring it back.
            throw SaveRefusedError(base::message(base::Msg::SaveStrengthBelow,
                                                 {fileLabel(), characterName(k), base::arg(strength.saved[k]),
                                                  base::arg(strength.loaded[k])}));
        grows = grows || strength.saved[k] > strength.loaded[k];
    }
    // Each character's stretch up to its insertion point must end before the
    // next one in the growth order begins, or the blocks land in wrong places.
    if (grows && !inGrowthOrder(m_data.FCharPos, strength.loaded))
        throw SaveRefusedError(base::message(base::Msg::SaveOutOfOrder, {fileLabel()}));
    m_globals.GrownImage = buildGrownImage(m_globals.FileImage.bytes(), m_data.FCharPos, records, strength,
                                           m_progress, m_globals.SaveFileName);
    return writeFile();
}

SaveResult Session::writeFile()
{
    // The file must still be what was loaded, which FileImage is.
    ReplaceOptions options;
    options.expected = ExpectedFile{m_loadedId, m_globals.FileImage.bytes()};
    options.hook = &m_replaceHook;
    options.progress = &m_progress;
    SaveResult result;
    ReplaceResult replaced = replaceSavegame(m_globals.SaveFileName, m_globals.GrownImage.pieces(), options);
    if (replaced.unchanged) {
        // The file still holds what was loaded: it may be saved again.
        result.unchanged = true;
        result.newSize = m_globals.SaveFileSize;
        m_globals.GrownImage.clear();
        return result;
    }
    result.backupPath = std::move(replaced.backup);
    result.warning = std::move(replaced.warning);
    // The file no longer holds what was loaded.
    m_state = State::Written;
    m_globals.SaveFileSize = static_cast<std::int32_t>(m_globals.GrownImage.size());
    result.newSize = m_globals.SaveFileSize;
    m_globals.GrownImage.clear();
    return result;
}

// ------------------------------------------------------------------- rest

void Session::Rest(int slot)
{
    m_sheet.field(StatCode::KA, slot).setValue(m_sheet.field(StatCode::KG, slot).value());
    if (slot == kMonk || slot == kMage)
        m_sheet.field(StatCode::WA, slot).setValue(m_sheet.field(StatCode::WG, slot).value());
    writeRestFields(m_data.FRecords[slot], sheet::truncateValue(m_sheet.field(StatCode::TA, slot).value()));
}

} // namespace savegame
