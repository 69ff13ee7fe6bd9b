#pragma once
// One loaded savegame: the located characters, the header texts, the records,
// and the operations that load, write back and rest.

#include "base/checked.h"
#include "base/errors.h"
#include "base/slotarray.h"
#include "platform/bytebuffer.h"
#include "platform/files.h"
#include "savegame/format.h"
#include "savegame/layout.h"
#include "savegame/progress.h"
#include "savegame/replace.h"
#include "sheet/numberfield.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace savegame {

// The savegame module's state that outlives a call.
struct ModuleGlobals {
    std::string SaveFileName;      // the savegame last chosen
    std::int32_t SaveFileSize = 0; // its size as loaded, or as last written
    platform::ByteBuffer FileImage;  // the file as loaded, with the records laid over it by a save
    platform::ByteBuffer GrownImage; // the grown file while a save builds and writes it; empty after
    std::string SearchPattern;     // the name searched for last
};

struct SaveResult {
    std::string backupPath;        // where the file as it was is kept
    std::int32_t newSize = 0;
    std::string warning;           // the save stands, but this went wrong after it
};

class TData {
public:
    TData(ModuleGlobals& globals, sheet::Sheet& sheet, Progress& progress);
    TData(const TData&) = delete;
    TData& operator=(const TData&) = delete;

    static constexpr std::int32_t FTitleOffset = kTitleOffset;
    static constexpr std::int32_t FPlayerNameOffset = kPlayerNameOffset;
    std::int32_t FPlayerNamePos = 0;
    Positions FCharPos;
    const char* FPlayerNameText = nullptr;
    std::array<char, kPlayerNameBuffer> FPlayerName{};
    base::SlotArray<const char*, 6> FSearchNames;
    const char* FTitleText = nullptr;
    std::array<char, kTitleBuffer> FTitle{};
    std::uint8_t FPlayerSlot = 0;
    Records FRecords;

    // Loads `fileName`, which it only reads. A file that cannot be opened or
    // read (missing, unreadable, empty, not a regular file) raises
    // base::FileAccessError and changes nothing. Once the file is read a
    // failure stops the load at its step.
    void ReadSavegame(const std::string& fileName);

    // StoreSheet, then RewriteSavegame. Refused unless the last load ran to its
    // end and nothing has been written since. The new savegame replaces the old
    // one in one step, only while the file on disk is still the one loaded; a
    // failed save leaves the file, its backups, SaveFileSize and FileImage as
    // they were, and may be repeated.
    SaveResult WriteSavegame();

    // The Rest command of one character (slot 1 to 6).
    void Rest(int slot);

    // A test seam between the steps of the file's replacement.
    void setReplaceHook(ReplaceHook hook) { m_replaceHook = std::move(hook); }

    bool canSave() const { return m_state == State::Loaded; }
    // The Strength of a main character as loaded: what the growth counts from.
    std::int32_t strengthBaseline(int slot) const { return m_strengthBaseline[slot]; }
    std::string title() const;
    std::string playerName() const;

private:
    enum class State { Empty, Partial, Loaded, Written };

    // A byte of FileImage changed by a save, so that a failed save can be undone.
    struct Patch {
        std::size_t index;
        std::uint8_t before;
        std::uint8_t after;
    };

    // The whole file read into memory, searched for the names as it came in.
    struct FileContent {
        platform::FileId id;
        platform::ByteBuffer image;
        CharacterSearch search;
    };

    static FileContent readAndSearch(const std::string& fileName, const base::SlotArray<const char*, 6>& names);
    void fillSheet();
    void StoreSheet();
    SaveResult RewriteSavegame();
    StrengthChange strengthChange() const;
    SaveResult writeFile();
    void applyPatches(const std::vector<ByteChange>& changes);
    void revertPatches();
    void reapplyPatches();
    std::string fileLabel() const;

    ModuleGlobals& m_g;
    sheet::Sheet& m_sheet;
    Progress& m_progress;
    State m_state = State::Empty;
    MainSlotValues m_strengthBaseline;
    std::vector<Patch> m_patches;
    platform::FileId m_loadedId; // the file that was loaded, whatever its name now
    ReplaceHook m_replaceHook;
};

} // namespace savegame
