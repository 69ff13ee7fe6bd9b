/*
 * Switches the core's message language and swaps two Qt translators to match; for a language other
 * than German neither stays installed.
 */
#include "app/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace app {

void useLanguage(base::Language language)
{
    base::setLanguage(language);
    // Kept for the whole run; a later call replaces them.
    static QTranslator qt;
    static QTranslator own;
    // Removed before the check, so that a change away from German drops both.
    QCoreApplication::removeTranslator(&qt);
    QCoreApplication::removeTranslator(&own);
    if (language != base::Language::German)
        return;
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"));
    if (qt.load(QStringLiteral("qtbase_de"), beside)
        || qt.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt);
    // Installed last, so Qt searches it first.
    if (own.load(QStringLiteral(":/i18n/duskmoor_de.qm")))
        QCoreApplication::installTranslator(&own);
}

} // namespace app
