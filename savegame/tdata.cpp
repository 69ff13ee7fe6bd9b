#include "savegame/tdata.h"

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

constexpr std::array<const char*, 6> kSearchNames{"galvek", "tessel", "brega", "MIRELA", "hadro", "venka"};

// The start of the file that holds the title and the player's name.
constexpr std::size_t kHeaderBytes =
    static_cast<std::size_t>(std::max(kTitleOffset + kTitleBuffer, kPlayerNameOffset + kPlayerNameBuffer));
// How much of the file is read and searched at a time: a huge page, small
// enough to stay in the cache between the two.
constexpr std::size_t kLoadStretch = std::size_t{2} << 20;
// A savegame's size is held in a signed 32-bit integer.
constexpr std::int64_t kLargestSavegame = std::numeric_limits<std::int32_t>::max();

} // namespace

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
    FileContent content = readAndSearch(fileName, FSearchNames);

    // From here on the load replaces the savegame held so far; until it has
    // run to its end nothing may be saved.
    m_state = State::Partial;
    m_patches.clear();
    m_loadedId = content.id;
    m_g.SaveFileName = fileName;
    m_g.SaveFileSize = static_cast<std::int32_t>(content.image.size());
    m_progress.step();

    const std::span<const std::uint8_t> bytes = content.image.bytes();
    copyHeaderText(bytes, FTitleOffset, FTitle, "title", fileName);
    FTitleText = FTitle.data();
    m_progress.step();
    const std::int32_t lastNul = copyHeaderText(bytes, FPlayerNameOffset, FPlayerName, "player's name", fileName);
    FPlayerNameText = FPlayerName.data();
    m_progress.step();

    Located located = content.search.result(bytes, checkedAdd(lastNul, 1), [this](const std::string& name) {
        m_g.SearchPattern = name;
        m_progress.step();
    });
    FPlayerNamePos = located.playerName;

    m_g.FileImage = std::move(content.image);
    m_progress.step();

    FPlayerSlot = decidePlayerSlot(located);
    FCharPos = located.characters;
    m_progress.step();
    copyRecords(m_g.FileImage.bytes(), FCharPos, FRecords, fileName);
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
TData::FileContent TData::readAndSearch(const std::string& fileName, const base::SlotArray<const char*, 6>& names)
{
    const std::string label = nameOfSource(fileName);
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
    if (size > static_cast<std::uint64_t>(kLargestSavegame))
        throw FormatError(label + " is larger than a savegame can be: " + std::to_string(size)
                              + " bytes, where a savegame holds less than 2 GiB",
                          std::nullopt);
    if (size == 0)
        throw FileAccessError("Cannot load " + label + ": the file is empty");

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

void TData::fillSheet()
{
    for (int slot = 1; slot <= 6; ++slot) {
        for (const RecordField& f : recordFields(slot)) {
            const std::int64_t value = readField(FRecords[slot], f, slot);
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
        // Whatever the grown image holds is of no use to a later save.
        m_g.GrownImage.clear();
        throw;
    }
}

// Sets bytes of FileImage, keeping what they held so that a failed save can
// be undone.
void TData::applyPatches(const std::vector<ByteChange>& changes)
{
    std::uint8_t* image = m_g.FileImage.data();
    for (const ByteChange& c : changes) {
        m_patches.push_back({c.index, image[c.index], c.value});
        image[c.index] = c.value;
    }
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
        for (const RecordField& f : recordFields(slot))
            writeField(FRecords[slot], f, slot, sheet::truncateValue(m_sheet.field(f.code, slot).value()));
    }
    applyPatches(recordBytes(m_g.FileImage.size(), FCharPos, FRecords, m_g.SaveFileName));
    m_progress.step();
}

StrengthChange TData::strengthChange() const
{
    StrengthChange change;
    for (int k = kFighter; k <= kMage; ++k) {
        change.loaded[k] = m_strengthBaseline[k];
        change.saved[k] = FRecords[k][kStrengthOffset];
    }
    return change;
}

SaveResult TData::RewriteSavegame()
{
    const StrengthChange strength = strengthChange();
    bool grows = false;
    for (int k = kFighter; k <= kMage; ++k) {
        if (strength.saved[k] < strength.loaded[k])
            throw SaveRefusedError("Cannot save " + fileLabel() + ": the " + characterName(k) + "'s Strength ("
                                   + std::to_string(strength.saved[k]) + ") is below the Strength the savegame holds ("
                                   + std::to_string(strength.loaded[k]) + "). Nothing was written");
        grows = grows || strength.saved[k] > strength.loaded[k];
    }
    // Each character's stretch up to its insertion point must end before the
    // next one in the growth order begins, or the blocks land in wrong places.
    if (grows && !inGrowthOrder(FCharPos, strength.loaded))
        throw SaveRefusedError("Cannot save " + fileLabel()
                               + ": its characters do not lie in the order Monk, Fighter, Mage, Thief, "
                                 "so the Strength gained cannot be stored. Nothing was written");
    applyPatches(buildGrownImage(m_g.FileImage.bytes(), FCharPos, strength, m_g.GrownImage, m_progress,
                                 m_g.SaveFileName));
    return writeFile();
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
    ReplaceResult replaced = replaceSavegame(m_g.SaveFileName, m_g.GrownImage.bytes(), options);
    result.backupPath = std::move(replaced.backup);
    result.warning = std::move(replaced.warning);
    reapplyPatches();
    // The file no longer holds what was loaded.
    m_state = State::Written;
    m_g.SaveFileSize = static_cast<std::int32_t>(m_g.GrownImage.size());
    result.newSize = m_g.SaveFileSize;
    // The grown file is on disk; as large as the savegame, it is not kept.
    m_g.GrownImage.clear();
    pruneBackups(m_g.SaveFileName, result.backupPath);
    return result;
}

// ------------------------------------------------------------------- rest

void TData::Rest(int slot)
{
    m_sheet.field(StatCode::KA, slot).setValue(m_sheet.field(StatCode::KG, slot).value());
    if (slot == kMonk || slot == kMage)
        m_sheet.field(StatCode::WA, slot).setValue(m_sheet.field(StatCode::WG, slot).value());
    writeRestFields(FRecords[slot], sheet::truncateValue(m_sheet.field(StatCode::TA, slot).value()));
}

} // namespace savegame
