#pragma once
// The line edit that holds one field of the character sheet. Its text is the
// field's value; parsing, rendering, the limits, the clamp and the typing
// filter are the sheet's own functions, called from here.

#include "sheet/numberfield.h"

#include <QClipboard>
#include <QLineEdit>

namespace app {

class NumericEdit final : public QLineEdit, public sheet::NumberField {
    Q_OBJECT

public:
    NumericEdit(const sheet::FieldDef& def, QWidget* parent);

    // The field's typing limit, not the line edit's (which stays unlimited, so
    // that text set by the program is never cut).
    using sheet::NumberField::maxLength;

    std::string fieldText() const override;
    void setFieldText(const std::string& text) override;
    sheet::NumberFormat numberFormat() const override { return m_format; }

    // Leaves the field if its text was typed and it has not been left since,
    // whatever the focus did meanwhile: renders the text anew and clamps a
    // value outside the limits. Commands call it before they read the sheet.
    // Throws base::ConversionError for a text that is no number.
    void leaveIfTyped();

    // The separators of a locale as the sheet's functions take them; a
    // separator that is no single ASCII character cannot be typed here.
    static sheet::NumberFormat formatOf(const QLocale& locale);

signals:
    // The user left the field while its value lay outside its limits.
    void invalidEntry(QObject* sender);
    // A key that would edit the text was pressed while the field takes no
    // edits for the time being (set read-only by the window).
    void editRefused();
    // Enter was pressed: the window has no default button.
    void beeped();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void typeFiltered(const QString& typed);
    void pasteFiltered(QClipboard::Mode mode);

    sheet::NumberFormat m_format;
    // Between entering the field and leaving it: only a field that was
    // entered is checked when the focus goes.
    bool m_entered = false;
    // The player changed the text and has not left the field since.
    bool m_typed = false;
    // The mouse press that entered the field selects the whole text, so it
    // and its drag and release do not place the cursor.
    bool m_swallowMouse = false;
};

} // namespace app
