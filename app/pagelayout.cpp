/*
 * Holds the tables from which app/pages.cpp builds the character and companion pages. The
 * character pages share one set of groups and differ in their kPages rows; the companion boxes
 * share one item list. The builder makes a group's labels in table order, then its fields and
 * button sorted by focus place, so moving a label row changes the number it gets, while moving a
 * field row changes nothing.
 */
#include "app/pagelayout.h"

#include "savegame/layout.h"

namespace app {
namespace {

using sheet::StatCode;
// The focus place of labels, which the builder keeps out of the sorted controls.
constexpr int kNone = -1;

// A label of its own beside a statistic's field ("/", "X 5").
constexpr LayoutItem label(Box box, const char* caption, StatCode code)
{
    return {ItemKind::Label, box, caption, code, kNone, kNone};
}

// The label of a statistic: its caption is the one in the statistics' table.
constexpr LayoutItem label(Box box, StatCode code)
{
    // The null caption makes captionOf() look the text up by the code.
    return {ItemKind::Label, box, nullptr, code, kNone, kNone};
}

constexpr LayoutItem field(Box box, StatCode code, int focus, int mageFocus)
{
    return {ItemKind::Field, box, nullptr, code, focus, mageFocus};
}

constexpr LayoutItem field(Box box, StatCode code, int focus)
{
    return field(box, code, focus, focus);
}

// The second focus number applies on slot 4: there the order is EP, GM, TA, Rest, ES, TR,
// elsewhere EP, GM, ES, TR, TA, Rest.
constexpr std::array kTopGroup{
    label({8, 16, 25, 20}, StatCode::EP),
    field({40, 16, 33, 21}, StatCode::EP, 0),
    label({8, 40, 28, 20}, StatCode::GM),
    field({40, 40, 33, 21}, StatCode::GM, 1),
    label({88, 16, 26, 20}, StatCode::ES),
    field({120, 16, 33, 21}, StatCode::ES, 2, 4),
    label({88, 40, 28, 20}, StatCode::TR),
    field({120, 40, 33, 21}, StatCode::TR, 3, 5),
    // The days come just before the Rest that reads them, as on the Others
    // page, so that a player moving by Tab sets them first.
    label({168, 16, 44, 20}, StatCode::TA),
    field({216, 16, 33, 21}, StatCode::TA, 4, 2),
    LayoutItem{ItemKind::RestButton, {168, 40, 81, 21}, "Rest", std::nullopt, 5, 3},
};

// Boxes count from the group's corner: the GE field at 40, 24 in the group at 176, 80 lands at
// 216, 104 on the page.
constexpr std::array kPhysicalGroup{
    label({8, 24, 27, 20}, StatCode::GE),
    field({40, 24, 33, 21}, StatCode::GE, 0),
    label({8, 48, 24, 20}, StatCode::ST),
    field({40, 48, 33, 21}, StatCode::ST, 1),
    label({8, 72, 26, 20}, StatCode::WI),
    field({40, 72, 33, 21}, StatCode::WI, 2),
    label({8, 96, 27, 20}, StatCode::KA),
    field({40, 96, 33, 21}, StatCode::KA, 3),
    label({73, 96, 4, 20}, "/", StatCode::KG),
    field({80, 96, 33, 21}, StatCode::KG, 4),
};

constexpr std::array kMentalGroup{
    label({8, 24, 20, 20}, StatCode::IN),
    field({40, 24, 33, 21}, StatCode::IN, 0),
    label({8, 48, 27, 20}, StatCode::AU),
    field({40, 48, 33, 21}, StatCode::AU, 1),
    label({8, 72, 24, 20}, StatCode::WE),
    field({40, 72, 33, 21}, StatCode::WE, 2),
    label({8, 96, 27, 20}, StatCode::WA),
    field({40, 96, 33, 21}, StatCode::WA, 3),
    label({76, 96, 4, 20}, "/", StatCode::WG),
    field({80, 96, 33, 21}, StatCode::WG, 4),
};

// Each "X 5" carries its statistic's code, so it is tied to the same field as the caption.
constexpr std::array kFightingGroup{
    label({8, 16, 24, 20}, StatCode::AT),
    field({40, 16, 33, 21}, StatCode::AT, 0),
    label({80, 16, 24, 20}, "X 5", StatCode::AT),
    label({144, 16, 25, 20}, StatCode::PA),
    field({176, 16, 33, 21}, StatCode::PA, 1),
    label({216, 16, 24, 20}, "X 5", StatCode::PA),
};

// A group's index also picks its object name from CharacterPage::groups, so both must keep the
// same order.
const std::array<LayoutGroup, 4> kGroups{{
    {{176, 0, 257, 73}, nullptr, kTopGroup},
    {{176, 80, 121, 129}, "Physical Attributes", kPhysicalGroup},
    {{312, 80, 121, 129}, "Mental Attributes", kMentalGroup},
    {{176, 216, 257, 49}, "Fighting", kFightingGroup},
}};

// Tabs and Rest buttons are stored at slot - 1, so slots start at 1. One counter runs through the
// label numbers across the groups, 5 + 5 + 5 + 4 = 19: on the first page Fighting takes 13, 15,
// 14, 16, which makes the "X 5" beside AT Label15. A new label needs a number at the same position
// in all four rows.
const std::array<CharacterPage, 4> kPages{{
    {1, "Abenteurer", savegame::kCharacters[0].name, "PicA", ":/fighter.png", {"Werte", "Koerper", "Geist", "Kampf"},
     {1, 2, 65, 66, 73, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14, 16}},
    {2, "Dieb", savegame::kCharacters[1].name, "PicD", ":/thief.png", {"GroupBox1", "GroupBox4", "GroupBox7", "GroupBox10"},
     {17, 18, 67, 68, 74, 23, 24, 25, 26, 27, 38, 39, 40, 41, 42, 53, 55, 54, 56}},
    {3, "Moench", savegame::kCharacters[2].name, "PicM", ":/monk.png", {"GroupBox2", "GroupBox5", "GroupBox8", "GroupBox11"},
     {19, 20, 69, 70, 75, 28, 29, 30, 31, 32, 43, 44, 45, 46, 47, 57, 59, 58, 60}},
    {4, "Zauberkundige", savegame::kCharacters[3].name, "PicZ", ":/mage.png", {"GroupBox3", "GroupBox6", "GroupBox9", "GroupBox12"},
     {21, 22, 71, 72, 76, 33, 34, 35, 36, 37, 48, 49, 50, 51, 52, 61, 63, 62, 64}},
}};

// The focus goes in reading order: constitution, its maximum, the days, Rest.
constexpr std::array kCompanionItems{
    CompanionItem{ItemKind::Label, {8, 18, 27, 20}, nullptr, StatCode::KA, {kNone, kNone}, {79, 80}},
    CompanionItem{ItemKind::Field, {8, 40, 33, 21}, nullptr, StatCode::KA, {0, 0}, {}},
    CompanionItem{ItemKind::Label, {48, 40, 4, 20}, "/", StatCode::KG, {kNone, kNone}, {81, 82}},
    CompanionItem{ItemKind::Field, {56, 40, 33, 21}, nullptr, StatCode::KG, {1, 1}, {}},
    CompanionItem{ItemKind::Label, {8, 68, 44, 20}, nullptr, StatCode::TA, {kNone, kNone}, {77, 78}},
    CompanionItem{ItemKind::Field, {56, 68, 33, 21}, nullptr, StatCode::TA, {2, 2}, {}},
    CompanionItem{ItemKind::RestButton, {8, 92, 81, 21}, "Rest", std::nullopt, {3, 3}, {}},
};

// The index here picks the column in an item's focus and labels: KA's label is Label79 in the
// first box, Label80 in the second.
const std::array<CompanionBox, 2> kCompanionBoxes{{
    {5, "GroupBox13", savegame::kCharacters[4].name, {8, 8, 97, 120}},
    {6, "GroupBox14", savegame::kCharacters[5].name, {8, 136, 97, 120}},
}};

} // namespace

std::span<const LayoutGroup> characterGroups()
{
    return kGroups;
}

// The tabs are added in this order.
const std::array<CharacterPage, 4>& characterPages()
{
    return kPages;
}

std::span<const CompanionItem> companionItems()
{
    return kCompanionItems;
}

const std::array<CompanionBox, 2>& companionBoxes()
{
    return kCompanionBoxes;
}

} // namespace app
