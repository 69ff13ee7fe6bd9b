#pragma once
// duskmoor-save where: every installation of the game found, with its
// folders and savegames.

#include "base/errors.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <string>

namespace cli {

// The output helpers of the program, shared by its subcommands.
struct TextHelpers {
    std::string (*printable)(const std::string&);
    std::string (*messageOf)(const base::Error&);
    std::string (*localTime)(std::time_t);
    std::string (*jsonText)(const nlohmann::ordered_json&);
};

// Prints what was found (one JSON object with `json`); with `verbose` each
// place looked at and what came of it. Returns the exit status: 0, found or not.
int where(bool json, bool verbose, const TextHelpers& text);

} // namespace cli
