#pragma once
// One savegame as a front-end holds it: the savegame module's state and TData
// over it, filling a sheet and reporting to a progress.
//
// The sheet and the progress are the front-end's: the window's sheet is its
// numeric edit widgets and its progress its bar, both built with the window,
// so a Session refers to them. MemorySession brings its own in-memory sheet
// and progress for the command line, the tests, the fuzz targets and the
// benchmark.

#include "savegame/progress.h"
#include "savegame/tdata.h"
#include "sheet/memorysheet.h"

#include <concepts>
#include <utility>

namespace savegame {

class Session {
public:
    Session(sheet::Sheet& sheet, Progress& progress) : data(globals, sheet, progress) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    ModuleGlobals globals;
    TData data;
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
