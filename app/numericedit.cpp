#include "app/numericedit.h"

#include "app/errorbox.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace app {

NumericEdit::NumericEdit(const sheet::FieldDef& def, QWidget* parent)
    : QLineEdit(parent), sheet::NumberField(def), m_format(formatOf(QLocale()))
{
    setObjectName(QString::fromLatin1(def.name.data(), static_cast<qsizetype>(def.name.size())));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setReadOnly(def.readOnly);
    // Everything that enters the text goes through the typing filter; drops
    // and input-method commits would bypass it.
    setAcceptDrops(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setValue(def.initialValue);
    // Every change by the player, whatever way it came (typing, paste, cut,
    // undo), and never one by the program.
    connect(this, &QLineEdit::textEdited, this, [this] { m_typed = true; });
}

sheet::NumberFormat NumericEdit::formatOf(const QLocale& locale)
{
    const auto single = [](const QString& s, char fallback) {
        return s.size() == 1 && s.front().unicode() < 0x80 ? static_cast<char>(s.front().unicode()) : fallback;
    };
    sheet::NumberFormat format;
    format.decimalSeparator = single(locale.decimalPoint(), '.');
    // No typed or rendered text ever holds a separator that is not ASCII, so
    // there is nothing to drop then.
    format.thousandsSeparator = single(locale.groupSeparator(), '\0');
    if (format.thousandsSeparator == format.decimalSeparator)
        format.thousandsSeparator = '\0';
    return format;
}

std::string NumericEdit::fieldText() const
{
    return text().toStdString();
}

void NumericEdit::setFieldText(const std::string& text)
{
    setText(QString::fromStdString(text));
}

void NumericEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    // Coming back from another window or a popup menu into the field the
    // player was in is no new entry; into any other field it is.
    const bool returning = m_entered && (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason);
    m_entered = true;
    if (returning)
        return;
    selectAll();
    m_swallowMouse = reason == Qt::MouseFocusReason;
}

void NumericEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    m_swallowMouse = false;
    const Qt::FocusReason reason = event->reason();
    // Another window or a popup menu taking the focus is no move to another
    // control of this window. A field that never got the focus (Qt may send
    // it a focus-out when the focus is taken back in passing) is not left.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || !(m_entered || m_typed))
        return;
    m_entered = false;
    m_typed = false;
    bool outside = false;
    guarded([&] { outside = leave(); });
    if (!outside)
        return;
    emit invalidEntry(this);
    setFocus(Qt::OtherFocusReason);
}

void NumericEdit::leaveIfTyped()
{
    if (!m_typed)
        return;
    m_typed = false;
    if (leave())
        emit invalidEntry(this);
}

void NumericEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QApplication::beep();
        emit beeped();
        event->accept();
        return;
    }
    // Ctrl (without Alt, which with Ctrl is AltGr on Windows) makes a command
    // such as copy or select all; everything else that yields text is typing.
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool command = (mods & (Qt::ControlModifier | Qt::MetaModifier)) && !(mods & Qt::AltModifier);
    const QString typed = event->text();
    const bool printable =
        !typed.isEmpty() && std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); });
    const bool editing = (printable && !command) || event->key() == Qt::Key_Backspace
                         || event->key() == Qt::Key_Delete || event->matches(QKeySequence::Cut)
                         || event->matches(QKeySequence::Paste);
    if (editing && isReadOnly() && !readOnly()) {
        emit editRefused();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        pasteFiltered(QClipboard::Clipboard);
        event->accept();
        return;
    }
    if (printable && !command) {
        typeFiltered(typed);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void NumericEdit::typeFiltered(const QString& typed)
{
    const QString current = text();
    const qsizetype selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    const qsizetype selLength = hasSelectedText() ? selectedText().size() : 0;
    // The filter counts in bytes of UTF-8, the line edit in UTF-16 units.
    const auto before = static_cast<int>(current.left(selStart).toUtf8().size());
    const auto selected = static_cast<int>(current.mid(selStart, selLength).toUtf8().size());
    const sheet::TypingResult result = sheet::typeInto(current.toStdString(), before, selected, typed.toStdString(),
                                                       maxLength(), readOnly(), m_format);
    if (!result.changed)
        return;
    // Inserting what the filter let through keeps the line edit's undo.
    const auto from = static_cast<std::size_t>(before);
    const auto count = static_cast<std::size_t>(result.cursor - before);
    insert(QString::fromStdString(result.text.substr(from, count)));
}

void NumericEdit::pasteFiltered(QClipboard::Mode mode)
{
    if (isReadOnly())
        return;
    typeFiltered(QGuiApplication::clipboard()->text(mode));
}

void NumericEdit::mousePressEvent(QMouseEvent* event)
{
    if (m_swallowMouse) {
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void NumericEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (m_swallowMouse) {
        event->accept();
        return;
    }
    QLineEdit::mouseMoveEvent(event);
}

void NumericEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_swallowMouse) {
        m_swallowMouse = false;
        event->accept();
        return;
    }
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        if (!isReadOnly()) {
            deselect();
            pasteFiltered(QClipboard::Selection);
        }
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

// The line edit's own menu would paste unfiltered, so the menu is built here
// with the same commands.
void NumericEdit::contextMenuEvent(QContextMenuEvent* event)
{
    const bool editable = !isReadOnly();
    const bool selected = hasSelectedText();
    QMenu menu(this);
    menu.addAction(QLineEdit::tr("&Undo"), QKeySequence::Undo, this, &QLineEdit::undo)
        ->setEnabled(editable && isUndoAvailable());
    menu.addAction(QLineEdit::tr("&Redo"), QKeySequence::Redo, this, &QLineEdit::redo)
        ->setEnabled(editable && isRedoAvailable());
    menu.addSeparator();
    menu.addAction(QLineEdit::tr("Cu&t"), QKeySequence::Cut, this, &QLineEdit::cut)->setEnabled(editable && selected);
    menu.addAction(QLineEdit::tr("&Copy"), QKeySequence::Copy, this, &QLineEdit::copy)->setEnabled(selected);
    menu.addAction(QLineEdit::tr("&Paste"), QKeySequence::Paste, this, [this] { pasteFiltered(QClipboard::Clipboard); })
        ->setEnabled(editable && !QGuiApplication::clipboard()->text().isEmpty());
    menu.addAction(QLineEdit::tr("Delete"), this, &QLineEdit::del)->setEnabled(editable && selected);
    menu.addSeparator();
    menu.addAction(QLineEdit::tr("Select All"), QKeySequence::SelectAll, this, &QLineEdit::selectAll)
        ->setEnabled(!text().isEmpty());
    menu.exec(event->globalPos());
}

} // namespace app
