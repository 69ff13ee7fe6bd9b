#pragma once
// The open dialog's places: the folder it starts in and the game's SAVE
// folders found on this machine, each in its sidebar under a name a player
// knows ("Steam 1234", "Lutris: Duskmoor", "Wine (~/.wine)").

#include <QList>
#include <QString>

class QFileDialog;

namespace app {

struct SavePlace {
    QString folder;
    QString label;
};

struct SaveFolders {
    QString start; // empty: the dialog's own default
    QList<SavePlace> places;
};

// Looks for the game's installations (savegame::discoverInstallations) and
// picks the start folder by savegame::startFolder, with the folder of the
// savegame loaded last as the last resort.
SaveFolders findSaveFolders();

// Remembers the folder of a savegame loaded, between runs.
void rememberLoadedSavegame(const QString& path);

// Adds the places to the dialog's sidebar after its own, under their labels.
void addSidebarPlaces(QFileDialog& dialog, const QList<SavePlace>& places);

} // namespace app
