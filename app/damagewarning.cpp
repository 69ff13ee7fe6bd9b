/*
 * Turns the findings of the savegame check into one message and shows it in a warning box. The
 * text is built apart from the box, and an empty text is the sign between the two steps that no
 * box is due.
 */
#include "app/damagewarning.h"

#include "app/errorbox.h"
#include "savegame/check.h"
#include "savegame/session.h"

#include <QStringList>

namespace app {
namespace {

// Findings listed in the box itself; the rest go behind its details button,
// so that a savegame that is all wrong still gives a box that fits a screen.
constexpr qsizetype kFindingsShown = 12;

} // namespace

QString DamageWarning::text(const savegame::Session& session, const std::string& path, QString* detail)
{
    const std::vector<savegame::Finding> findings =
        savegame::checkSavegame(session.data(), session.globals().FileImage.bytes());
    // The empty text returned here leaves the detail untouched, and the caller then shows nothing.
    if (findings.empty())
        return {};
    QStringList lines;
    for (const savegame::Finding& f : findings)
        lines << QString::fromStdString(savegame::describeFinding(f));
    QString message = tr("'%1' holds what the game itself never writes, so the editor may show values that are "
                         "not the party's:")
                          .arg(QString::fromStdString(path));
    message += QLatin1Char('\n') + lines.mid(0, kFindingsShown).join(QLatin1Char('\n'));
    // With 15 findings the message lists 12 and says that 3 more follow, while the detail gets all
    // 15, not just the rest. With exactly 12 the detail stays as the caller passed it.
    if (lines.size() > kFindingsShown) {
        message += QLatin1Char('\n') + tr("and %n more (see the details)", nullptr,
                                          static_cast<int>(lines.size() - kFindingsShown));
        if (detail != nullptr)
            *detail = lines.join(QLatin1Char('\n'));
    }
    message += QStringLiteral("\n\n") + tr("The savegame was loaded as it is; nothing in it has been changed.");
    return message;
}

void DamageWarning::showAfterLoad(const savegame::Session& session, const std::string& path)
{
    QString detail;
    const QString message = text(session, path, &detail);
    if (!message.isEmpty())
        showWarningBox(message, detail);
}

} // namespace app
