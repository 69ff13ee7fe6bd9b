#include "app/accessiblenames.h"

#include "savegame/layout.h"

#include <QLabel>
#include <QPushButton>

namespace app {
namespace {

QString text(std::string_view view)
{
    return QString::fromLatin1(view.data(), static_cast<qsizetype>(view.size()));
}

// The companions are named; the main characters are called by their trade.
QString whom(int slot)
{
    return slot <= sheet::kMainSlots ? QStringLiteral("the ") + characterName(slot) : characterName(slot);
}

} // namespace

QString characterName(int slot)
{
    return QString::fromLatin1(savegame::characterName(slot));
}

QString fieldAccessibleName(const sheet::FieldDef& def)
{
    return characterName(def.slot) + QStringLiteral(", ") + text(sheet::statDef(def.code).meaning);
}

QString fieldDescription(const sheet::FieldDef& def)
{
    const sheet::StatDef& stat = sheet::statDef(def.code);
    if (def.readOnly)
        return QStringLiteral("Always 0: %1 has no %2").arg(whom(def.slot), text(stat.meaning).toLower());
    QString description =
        QStringLiteral("%1 to %2").arg(static_cast<long long>(def.minValue)).arg(static_cast<long long>(def.maxValue));
    if (!stat.note.empty())
        description += QStringLiteral(", ") + text(stat.note);
    return description;
}

void nameField(QWidget& field, const sheet::FieldDef& def)
{
    field.setAccessibleName(fieldAccessibleName(def));
    field.setAccessibleDescription(fieldDescription(def));
    field.setToolTip(text(sheet::statDef(def.code).meaning) + QStringLiteral(": ") + fieldDescription(def));
}

void tieLabel(QLabel& label, QWidget& field)
{
    label.setBuddy(&field);
    label.setToolTip(field.toolTip());
}

void nameRestButton(QPushButton& button, int slot)
{
    const bool mental = slot == 3 || slot == 4;
    const QString what = mental ? QStringLiteral("constitution and mental power") : QStringLiteral("constitution");
    button.setAccessibleName(QStringLiteral("Rest ") + whom(slot));
    button.setAccessibleDescription(
        QStringLiteral("Rests %1 for the days in Days: %2 to the maximum. Saved with Save").arg(whom(slot), what));
    button.setToolTip(button.accessibleDescription());
}

} // namespace app
