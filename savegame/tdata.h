#pragma once
// The parts of one loaded savegame: the module state that outlives a call and
// TData, what a load found in the file. savegame/session.h puts them together.

#include "base/checked.h"
#include "base/slotarray.h"
#include "platform/bytebuffer.h"
#include "savegame/format.h"
#include "savegame/grownimage.h"
#include "savegame/layout.h"

#include <array>
#include <cstdint>
#include <string>

namespace savegame {

// The savegame module's state that outlives a call.
struct ModuleGlobals {
    std::string SaveFileName;      // the savegame last chosen
    std::int32_t SaveFileSize = 0; // its size as loaded, or as last written
    platform::ByteBuffer FileImage; // the file as loaded
    GrownPieces GrownImage;         // the new file while a save writes it, as pieces of FileImage and
                                    // the changed bytes; empty after
    std::string SearchPattern;     // the name searched for last
};

struct SaveResult {
    std::string backupPath;        // where the file as it was is kept
    std::int32_t newSize = 0;
    std::string warning;           // the save stands, but this went wrong after it
    // The bytes would have been the savegame's own: nothing was written, no
    // backup made, and the savegame may still be saved.
    bool unchanged = false;
};

// What a load produced, field by field: the located characters, the header
// texts and the records. A Session holds the one TData and gives it out only
// to be read; its operations are the Session's.
struct TData {
    TData();
    // The text pointers point into its own arrays: a copy would point into
    // the original.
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

    std::string title() const;
    std::string playerName() const;
};

} // namespace savegame
