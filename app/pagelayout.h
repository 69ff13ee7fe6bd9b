#pragma once
// The window's layout as data: one table for the four character pages, one
// for the companions' group boxes, and the names each page gives its controls.

#include "sheet/fieldtable.h"

#include <array>
#include <optional>
#include <span>

namespace app {

struct Box {
    int x, y, width, height;
};

enum class ItemKind { Label, Field, RestButton };

// A control inside a group box. `focus` is its place in the group's focus
// order (none for labels); the Mage's top group has an order of its own.
struct LayoutItem {
    ItemKind kind;
    Box box;
    const char* caption; // labels: nullptr for the caption of the statistic in the table
    std::optional<sheet::StatCode> code; // the field's statistic, or the one a label stands beside
    int focus;
    int mageFocus;
};

struct LayoutGroup {
    Box box;
    const char* caption; // nullptr: no caption
    std::span<const LayoutItem> items;
};

// The four group boxes of a character page, in their focus order.
std::span<const LayoutGroup> characterGroups();

// The names one character page gives its controls. The labels are listed in
// the order in which they appear in characterGroups().
struct CharacterPage {
    int slot;
    const char* name;
    const char* caption;
    const char* portrait;
    const char* picture; // resource path
    std::array<const char*, 4> groups;
    std::array<int, 19> labels;
};

const std::array<CharacterPage, 4>& characterPages();

// The companions' group boxes on the page "Andere".
struct CompanionItem {
    ItemKind kind;
    Box box;
    const char* caption; // as in LayoutItem
    std::optional<sheet::StatCode> code;
    std::array<int, 2> focus;  // in the first and in the second box
    std::array<int, 2> labels; // label numbers in the two boxes (labels only)
};

struct CompanionBox {
    int slot;
    const char* name;
    const char* caption;
    Box box;
};

std::span<const CompanionItem> companionItems();
const std::array<CompanionBox, 2>& companionBoxes();

} // namespace app
