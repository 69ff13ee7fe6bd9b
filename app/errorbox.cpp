#include "app/errorbox.h"

#include "app/windowfont.h"
#include "savegame/format.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <exception>

namespace app {

QString withFullStop(const QString& message)
{
    if (!message.isEmpty() && message.back() <= QLatin1Char('.'))
        return message;
    return message + QLatin1Char('.');
}

QString titleFromExecutable(const QString& executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    // The first letter keeps its case; only the others are lowered.
    return name.left(1) + name.mid(1).toLower();
}

QString applicationTitle()
{
    return titleFromExecutable(QCoreApplication::applicationFilePath());
}

namespace {

void showBox(QMessageBox::Icon icon, const QString& message, const QString& detail)
{
    QMessageBox box(icon, applicationTitle(), withFullStop(message), QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ErrorBox"));
    // The window's font: a box is a window of its own and would get the
    // platform's message font, which a fresh Windows installation may lack.
    box.setFont(windowFont(kWindowFontPixels));
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    box.exec();
}

} // namespace

void showErrorBox(const QString& message, const QString& detail)
{
    showBox(QMessageBox::Critical, message, detail);
}

void showWarningBox(const QString& message, const QString& detail)
{
    showBox(QMessageBox::Warning, message, detail);
}

void reportCurrentException() noexcept
{
    try {
        try {
            throw;
        } catch (const base::Error& e) {
            // The reason in the box's text, where it is read and spoken.
            showErrorBox(QString::fromStdString(savegame::describeError(e)));
        } catch (const std::exception& e) {
            showErrorBox(QString::fromUtf8(e.what()));
        } catch (...) {
            showErrorBox(QString::fromStdString(base::message(base::Msg::UnknownError)));
        }
    } catch (...) {
        // Not even the box could be shown (out of memory): the event loop goes on.
    }
}

} // namespace app
