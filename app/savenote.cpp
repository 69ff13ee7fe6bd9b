#include "app/savenote.h"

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
    connect(this, &QLabel::linkActivated, this, &SaveNote::loadAgainAsked);
    hide();
}

void SaveNote::plain()
{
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
    plain();
    // A name wider than the bar loses its middle, where its time of day
    // stands; the tooltip and the screen reader have it whole.
    m_shownName = fontMetrics().elidedText(backupName, Qt::ElideMiddle, contentsRect().width());
    setText(tr("Saved") + QLatin1Char('\n') + m_shownName);
    const QString kept = tr("The savegame as it was is kept as %1").arg(backupName);
    setToolTip(kept);
    setAccessibleName(tr("Saved"));
    setAccessibleDescription(kept);
    // Shown anew for every save, so that every save is announced.
    hide();
    show();
}

void SaveNote::showRested(const QString& who, const QString& changes)
{
    plain();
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
