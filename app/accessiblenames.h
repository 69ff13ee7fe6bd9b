#pragma once
// What a screen reader says of the window's controls and what their tooltips
// show, from the statistics' table: whose field it is, what it holds and its
// limits ("Thief, Strength"; "1 to 23, never below the Strength in the
// savegame").

#include "sheet/fieldtable.h"

#include <QString>

class QAccessibleEvent;
class QLabel;
class QPushButton;
class QWidget;

namespace app {

QString characterName(int slot);
QString fieldAccessibleName(const sheet::FieldDef& def);
QString fieldDescription(const sheet::FieldDef& def);

// The field's name, description and tooltip.
void nameField(QWidget& field, const sheet::FieldDef& def);
// Ties a label to its field: the label is its buddy, shows its tooltip and
// bears its name, since a screen reader speaks a field's label before its
// name.
void tieLabel(QLabel& label, QWidget& field);
// What a screen reader would speak as noise, and is not told: a progress
// bar's steps (heard as "0 percent" after every Load and Save), and a
// field's selection dropped as the focus leaves it ("Text unselected" on
// every Tab).
bool isAccessibilityNoise(const QAccessibleEvent& event);

// "Rest the Thief", "Rest Hadro", with what Rest does.
void nameRestButton(QPushButton& button, int slot);

// What Qt's own accessibility leaves a screen reader to guess: the window
// is a frame with its title (a plain top-level widget is a filler), the
// save's note a notification, a message box an alert that carries its text,
// and a numeric field one run of text (Qt's line edit reports runs of no
// length, and a reader then drops the last digit). Once per program.
void installAccessibleRoles();

} // namespace app
