#include "app/accessiblenames.h"

#include "app/numericedit.h"
#include "base/messages.h"
#include "savegame/layout.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace app {
namespace {

// The names' texts, in the player's language.
struct AccessibleNames {
    Q_DECLARE_TR_FUNCTIONS(AccessibleNames)
};

QString meaningText(const sheet::StatDef& stat)
{
    return QString::fromStdString(sheet::meaningOf(stat));
}

// The companions are named; the main characters are called by their trade.
QString whom(int slot)
{
    return slot <= sheet::kMainSlots ? AccessibleNames::tr("the %1").arg(characterName(slot)) : characterName(slot);
}

// A numeric field as a screen reader reads it: its text in one run, the
// selection and the cursor as the line edit has them.
class NumericEditAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit NumericEditAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return edit()->text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !edit()->isReadOnly();
        s.readOnly = edit()->isReadOnly();
        s.selectableText = true;
        return s;
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !edit()->hasSelectedText())
            return;
        *startOffset = edit()->selectionStart();
        *endOffset = edit()->selectionEnd();
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            edit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            edit()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = edit()->text();
        startOffset = std::clamp(startOffset, 0, static_cast<int>(all.size()));
        endOffset = endOffset < 0 ? static_cast<int>(all.size()) : std::clamp(endOffset, startOffset, static_cast<int>(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(edit()->text().size()); }
    // Where each digit is drawn is Qt's own business; a reader asks for it
    // only to show it.
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint& point) const override
    {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int) override {}
    // No formatting: one run over the whole text.
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = std::max(characterCount(), offset);
        return {};
    }

private:
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }
};

QAccessibleInterface* accessibleFor(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr)
        return nullptr;
    if (className == QLatin1String("app::NumericEdit"))
        return new NumericEditAccessible(static_cast<QLineEdit*>(widget));
    if (className == QLatin1String("app::TEditor"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("app::SaveNote"))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    if (className == QLatin1String("QMessageBox"))
        return new QAccessibleWidget(widget, QAccessible::AlertMessage);
    return nullptr;
}

} // namespace

bool isAccessibilityNoise(const QAccessibleEvent& event)
{
    // A load or save runs its steps in a blink, and a screen reader asks the
    // bar's value only once it speaks: by then the bar is back at its start.
    // What the command did is told by the note in the bar's place.
    if (event.type() == QAccessible::ValueChanged)
        return qobject_cast<const QProgressBar*>(event.object()) != nullptr;
    if (event.type() == QAccessible::TextSelectionChanged) {
        const auto* edit = qobject_cast<const NumericEdit*>(event.object());
        return edit != nullptr && !edit->hasFocus() && !edit->hasSelectedText();
    }
    return false;
}

namespace {

QAccessible::UpdateHandler g_nextHandler = nullptr;

void withoutNoise(QAccessibleEvent* event)
{
    if (isAccessibilityNoise(*event))
        return;
    if (g_nextHandler != nullptr) {
        g_nextHandler(event);
        return;
    }
    // Qt hands an event to the platform's bridge only while no handler is
    // installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(withoutNoise);
}

} // namespace

void installAccessibleRoles()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFor);
        g_nextHandler = QAccessible::installUpdateHandler(withoutNoise);
        return true;
    }();
    (void)installed;
}

QString characterName(int slot)
{
    return QString::fromLatin1(savegame::characterName(slot));
}

QString fieldAccessibleName(const sheet::FieldDef& def)
{
    return AccessibleNames::tr("%1, %2").arg(characterName(def.slot), meaningText(sheet::statDef(def.code)));
}

QString fieldDescription(const sheet::FieldDef& def)
{
    const sheet::StatDef& stat = sheet::statDef(def.code);
    if (def.readOnly)
        // A meaning in running text: lower case in English, as it stands in German.
        return AccessibleNames::tr("Always 0: %1 has no %2")
            .arg(whom(def.slot), base::language() == base::Language::English ? meaningText(stat).toLower()
                                                                              : meaningText(stat));
    QString description = AccessibleNames::tr("%1 to %2")
                              .arg(static_cast<long long>(def.minValue))
                              .arg(static_cast<long long>(def.maxValue));
    if (!stat.note.empty())
        description += QStringLiteral(", ") + QString::fromStdString(sheet::noteOf(stat));
    return description;
}

void nameField(QWidget& field, const sheet::FieldDef& def)
{
    field.setAccessibleName(fieldAccessibleName(def));
    field.setAccessibleDescription(fieldDescription(def));
    field.setToolTip(meaningText(sheet::statDef(def.code)) + QStringLiteral(": ") + fieldDescription(def));
}

void tieLabel(QLabel& label, QWidget& field)
{
    label.setBuddy(&field);
    label.setToolTip(field.toolTip());
    label.setAccessibleName(field.accessibleName());
}

void nameRestButton(QPushButton& button, int slot)
{
    const bool mental = slot == 3 || slot == 4;
    const QString what =
        mental ? AccessibleNames::tr("constitution and mental power") : AccessibleNames::tr("constitution");
    button.setAccessibleName(AccessibleNames::tr("Rest %1").arg(whom(slot)));
    button.setAccessibleDescription(
        AccessibleNames::tr("Rests %1 for the days in Days: %2 to the maximum. Saved with Save").arg(whom(slot), what));
    button.setToolTip(button.accessibleDescription());
}

} // namespace app
