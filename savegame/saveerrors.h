#pragma once
// The failures of a save, a backup and a restore that are not the system's.

#include "base/errors.h"

#include <string>

namespace savegame {

// A save (or restore) that is not made because it would write something
// wrong: the savegame is no longer the one loaded, a backup is being written.
class SaveRefusedError : public base::Error {
public:
    using base::Error::Error;
};

// The message of a savegame that is no longer the one loaded.
inline std::string changedOnDisk(const std::string& path)
{
    return base::message(base::Msg::SaveChangedOnDisk, {path});
}

} // namespace savegame
