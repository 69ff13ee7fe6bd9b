#include "app/savenote.h"

#include "base/messages.h"

#include "app/windowfont.h"

#include <QFontMetrics>

namespace app {

SaveNote::SaveNote(QWidget& bar) : QLabel(&bar)
{
    setObjectName(QStringLiteral("SaveNote"));
    setFont(windowFont(kWindowFontPixels));
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    // Two lines in the bar's height, with its frame left free.
    setGeometry(bar.rect().adjusted(2, 1, -2, -1));
    hide();
}

void SaveNote::showSaved(const QString& backupName)
{
    showNote(tr("Saved"), backupName, tr("The savegame as it was is kept as %1").arg(backupName));
}

void SaveNote::showRestored(const QString& restoredFrom, const QString& keptAs)
{
    QString whole = tr("The savegame was restored from %1").arg(restoredFrom);
    if (!keptAs.isEmpty())
        whole += tr("; the savegame as it was is kept as %1").arg(keptAs);
    showNote(tr("Restored"), restoredFrom, whole);
}

void SaveNote::showNote(const QString& headline, const QString& name, const QString& whole)
{
    // A name wider than the bar loses its middle, where its time of day
    // stands; the tooltip and the screen reader have it whole.
    m_shownName = fontMetrics().elidedText(name, Qt::ElideMiddle, contentsRect().width());
    setText(headline + QLatin1Char('\n') + m_shownName);
    setToolTip(whole);
    setAccessibleName(headline);
    setAccessibleDescription(whole);
    // Shown anew for every save or restore, so that each is announced.
    hide();
    show();
}

void SaveNote::showUnchanged()
{
    const QString said = QString::fromStdString(base::message(base::Msg::NothingChanged));
    m_shownName.clear();
    setText(said);
    setToolTip(said);
    setAccessibleName(said);
    setAccessibleDescription(QString());
    hide();
    show();
}

} // namespace app
