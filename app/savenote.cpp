/*
 * Puts each outcome into one reused label laid over the bar: its text, tooltip and accessible
 * texts. Since the label keeps what the last note set, a show method first sets the mode, through
 * plain() or, for the note with a link, by itself. It then fills in the texts and ends by hiding
 * and showing the label. Following the link only emits a signal; the loading is left to whoever
 * listens.
 */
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
    // Signal to signal: the link's target, "again", is dropped, as loadAgainAsked takes no
    // argument.
    connect(this, &QLabel::linkActivated, this, &SaveNote::loadAgainAsked);
    hide();
}

void SaveNote::plain()
{
    // Without this, offersLoadAgain() would stay true while a later note is visible.
    m_offersLoadAgain = false;
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFocusPolicy(Qt::NoFocus);
}

void SaveNote::showChangedOnDisk(const QString& fileName, bool edits)
{
    m_offersLoadAgain = true;
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setFocusPolicy(Qt::TabFocus);
    // Cut first and escaped afterwards: cutting escaped text could split an entity such as &amp;.
    // Half the width leaves room for the words after the name.
    const QString name = fontMetrics().elidedText(fileName, Qt::ElideMiddle, contentsRect().width() / 2);
    setText(tr("%1 changed on disk").arg(name.toHtmlEscaped()) + QLatin1String("<br><a href=\"again\">")
            + tr("Load Again").toHtmlEscaped() + QLatin1String("</a>"));
    const QString what = edits ? tr("Load Again loads it as it is now and keeps the edits made here, so that Save "
                                    "can write them.")
                               : tr("Load Again loads it as it is now.");
    setToolTip(what);
    setAccessibleName(tr("'%1' changed on disk, perhaps by the game").arg(fileName));
    setAccessibleDescription(what);
    hide();
    show();
}

void SaveNote::showSaved(const QString& backupName)
{
    showNote(tr("Saved"), backupName, tr("The savegame as it was is kept as %1").arg(backupName));
}

void SaveNote::showRestored(const QString& restoredFrom, const QString& keptAs)
{
    QString whole = tr("The savegame was restored from %1").arg(restoredFrom);
    // An empty keptAs means no backup was made of the replaced savegame, so the sentence ends
    // after the first name.
    if (!keptAs.isEmpty())
        whole += tr("; the savegame as it was is kept as %1").arg(keptAs);
    showNote(tr("Restored"), restoredFrom, whole);
}

void SaveNote::showNote(const QString& headline, const QString& name, const QString& whole)
{
    plain();
    // A name wider than the bar loses its middle, where its time of day
    // stands; the tooltip and the screen reader have it whole.
    m_shownName = fontMetrics().elidedText(name, Qt::ElideMiddle, contentsRect().width());
    setText(headline + QLatin1Char('\n') + m_shownName);
    setToolTip(whole);
    setAccessibleName(headline);
    setAccessibleDescription(whole);
    // Shown anew for every save or restore, so that each is announced.
    hide();
    // On a label already visible, show() alone would do nothing.
    show();
}

void SaveNote::showUnchanged()
{
    plain();
    const QString said = QString::fromStdString(base::message(base::Msg::NothingChanged));
    // No backup belongs to this note, so shownName() must not go on returning an earlier one's.
    m_shownName.clear();
    setText(said);
    setToolTip(said);
    setAccessibleName(said);
    // The name already says it all; the last note's description would otherwise remain.
    setAccessibleDescription(QString());
    hide();
    show();
}

void SaveNote::showRested(const QString& who, const QString& changes)
{
    plain();
    // Cut at the right, so the first changes stay readable; the tooltip has them all.
    setText(who + QLatin1Char('\n') + fontMetrics().elidedText(changes, Qt::ElideRight, contentsRect().width()));
    setToolTip(changes);
    setAccessibleName(who);
    setAccessibleDescription(changes);
    hide();
    show();
}

void SaveNote::showLoadFirst(const QString& fileName)
{
    plain();
    setText(tr("Saved. To edit,") + QLatin1Char('\n') + tr("load it again"));
    const QString why = tr("'%1' holds what the window shows. Load it again to edit it.").arg(fileName);
    setToolTip(why);
    setAccessibleName(tr("Saved. To edit, load it again"));
    setAccessibleDescription(why);
    hide();
    show();
}

} // namespace app
