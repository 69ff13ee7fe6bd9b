#include "app/settings.h"

#include <QFileInfo>
#include <QSettings>

#ifndef Q_OS_WIN
#include "discovery/privatefolder.h"
#endif

#include <cstdio>

namespace app {
namespace {

QSettings open()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("duskmoor"),
                     QStringLiteral("duskmoor-editor"));
}

} // namespace

QString settingsFile()
{
    return open().fileName();
}

QVariant setting(const QString& key, const QVariant& fallback)
{
    return open().value(key, fallback);
}

bool setSetting(const QString& key, const QVariant& value)
{
    QSettings settings = open();
#ifndef Q_OS_WIN
    // Qt writes a new file and renames it over the old one, but follows a
    // link at the file's name; in a folder only this user may write in
    // (made with mode 0700) none can be planted.
    const QFileInfo file(settings.fileName());
    if (const std::optional<std::string> why = discovery::makePrivateFolder(file.absolutePath().toStdString())) {
        std::fprintf(stderr, "duskmoor-editor: %s\n", why->c_str());
        return false;
    }
#endif
    settings.setValue(key, value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace app
