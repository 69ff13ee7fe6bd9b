#pragma once
// The one cleaning of every name a launcher's file gives (a game's, a
// bottle's, a library's), applied once where a place is named and again by
// whatever shows a label (the sidebar, `where`), which changes nothing in a
// name already clean.

#include <cstddef>
#include <string>
#include <string_view>

namespace discovery {

// Enough for "Steam: " and a game's whole name; a longer one is cut.
inline constexpr std::size_t kMaxNameBytes = 80;
// A whole label: the launcher, the name, and what tells two alike apart.
inline constexpr std::size_t kMaxLabelBytes = 200;

// `name` as a label may show it: control characters (C0, DEL, C1) and line
// or paragraph separators as blanks, blanks at the ends dropped, runs of
// them made one; bidirectional marks, embeddings, overrides and isolates
// removed, so that no name turns the text after it around; bytes that are
// not UTF-8 as U+FFFD; at most `maxBytes` bytes, cut where no character is
// split. Reads no more of `name` than it needs for that.
std::string cleanName(std::string_view name, std::size_t maxBytes = kMaxNameBytes);

} // namespace discovery
