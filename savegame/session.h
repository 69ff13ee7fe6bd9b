#pragma once
// One loaded savegame, the one way in to it: a Session owns the savegame
// module's state and TData, loads, saves and rests, fills a sheet and reports
// to a progress. Outside it, what a load produced can only be read.
//
// The sheet and the progress are the front-end's: the window's sheet is its
// numeric edit widgets and its progress its bar, both built with the window,
// so a Session refers to them. MemorySession brings its own in-memory sheet
// and progress for the command line, the tests, the fuzz targets and the
// benchmark.

#include "platform/files.h"
#include "savegame/grownimage.h"
#include "savegame/progress.h"
#include "savegame/replace.h"
#include "savegame/tdata.h"
#include "sheet/memorysheet.h"
#include "sheet/numberfield.h"

#include <concepts>
#include <string>
#include <utility>
#include <vector>

namespace savegame {

class Session {
public:
    Session(sheet::Sheet& sheet, Progress& progress);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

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

    // Lets go of the loaded bytes (the window's FormDestroy).
    void release();

    // A test seam between the steps of the file's replacement.
    void setReplaceHook(ReplaceHook hook) { m_replaceHook = std::move(hook); }

    bool canSave() const { return m_state == State::Loaded; }
    // The Strength of a main character as loaded: what the growth counts from.
    std::int32_t strengthBaseline(int slot) const { return m_strengthBaseline[slot]; }

    // The file the last load read, whatever its name now.
    const platform::FileId& loadedId() const { return m_loadedId; }

    // What the last load produced, to read.
    const TData& data() const { return m_data; }
    const ModuleGlobals& globals() const { return m_globals; }

private:
    enum class State { Empty, Partial, Loaded, Written };

    // The whole file read into memory, searched for the names as it came in.
    struct FileContent {
        platform::FileId id;
        platform::ByteBuffer image;
        CharacterSearch search;
    };

    static FileContent readAndSearch(const std::string& fileName, const base::SlotArray<const char*, 6>& names);
    void fillSheet();
    std::vector<ByteChange> StoreSheet();
    SaveResult RewriteSavegame(const std::vector<ByteChange>& records);
    StrengthChange strengthChange() const;
    SaveResult writeFile();
    std::string fileLabel() const;

    ModuleGlobals m_globals;
    TData m_data;
    sheet::Sheet& m_sheet;
    Progress& m_progress;
    State m_state = State::Empty;
    MainSlotValues m_strengthBaseline;
    platform::FileId m_loadedId; // the file that was loaded, whatever its name now
    ReplaceHook m_replaceHook;
};

namespace detail {

// Made before the Session that refers to them (a base class is made before
// the bases that follow it).
template <std::derived_from<Progress> P>
struct OwnSheetAndProgress {
    template <typename... ProgressArgs>
    explicit OwnSheetAndProgress(ProgressArgs&&... args) : progress(std::forward<ProgressArgs>(args)...)
    {
    }
    sheet::MemorySheet sheet;
    P progress;
};

} // namespace detail

// A Session with an in-memory sheet that starts as the window's does.
template <std::derived_from<Progress> P = NoProgress>
class MemorySession : public detail::OwnSheetAndProgress<P>, public Session {
public:
    // The arguments, if any, make the progress.
    template <typename... ProgressArgs>
    explicit MemorySession(ProgressArgs&&... args)
        : detail::OwnSheetAndProgress<P>(std::forward<ProgressArgs>(args)...),
          Session(this->sheet, this->progress)
    {
    }
};

} // namespace savegame
