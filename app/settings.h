#pragma once
// The window's settings, kept between runs in a file of their own (an INI
// file in the user's configuration folder on every system, never the
// Windows registry). Written only in a folder of the user's own: where the
// configuration folder is shared, no link another user planted leads the
// writing to another file.

#include <QString>
#include <QVariant>

namespace app {

// The value kept under `key` ("load/lastFolder"), else `fallback`.
QVariant setting(const QString& key, const QVariant& fallback = {});

// Keeps `value` under `key`; false, with a warning on the error output,
// where the settings' folder is not the user's own or the file cannot be
// written: the settings only spare the player a step.
bool setSetting(const QString& key, const QVariant& value);

// The settings file's path.
QString settingsFile();

} // namespace app
