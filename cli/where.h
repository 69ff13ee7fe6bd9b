#pragma once
// duskmoor-save where: every installation of the game found, with its
// folders and savegames.

namespace cli {

// Prints what was found (one JSON object with `json`); with `verbose` each
// place looked at and what came of it. Returns the exit status: 0, found or not.
int where(bool json, bool verbose);

} // namespace cli
