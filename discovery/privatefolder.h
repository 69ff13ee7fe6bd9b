#pragma once
// A folder only this user may write in, for the files the programs keep of
// their own (the prefix cache, the window's settings), so that no other user
// can plant a link where such a file is written. Linux and other POSIX
// systems; Windows keeps these files in the user's own profile.

#include <optional>
#include <string>

namespace discovery {

// Makes `folder` (its parents as usual, itself with mode 0700) where it is
// missing; nothing when it is a folder, not a link, of this user, that no
// one else may write in; else the reason, from the catalogue, why nothing
// should be written there.
std::optional<std::string> makePrivateFolder(const std::string& folder);

// Whether `folder` is such a folder already (nothing is made): what another
// user could have written there is not to be believed.
bool isPrivateFolder(const std::string& folder);

} // namespace discovery
