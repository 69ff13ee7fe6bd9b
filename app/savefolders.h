#pragma once
// The open dialog's places: the folder it starts in and the game's SAVE
// folders found on this machine, each in its sidebar under a name a player
// knows ("Steam: Duskmoor", "Lutris: Duskmoor", "Wine (~/.wine)"). They are
// looked for on a thread of their own, so that no home folder, however
// large or slow, holds up the window.

#include "discovery/installations.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <thread>

class QFileDialog;

namespace app {

struct SavePlace {
    QString folder;
    QString label;
};

struct SaveFolders {
    QString start; // empty: the dialog's own default
    QList<SavePlace> places;
    // The registry's own error for the game's key (a value that is not text).
    QString registryError;
};

// Looks for the game's installations (discovery::discoverInstallations) on a
// thread of its own and hands what it found to the thread that made it, by
// a queued call, as SaveFolders: the start folder by discovery::startFolder,
// with the folder of the savegame loaded last as the last resort.
class SaveFolderSearch final : public QObject {
    Q_OBJECT

public:
    explicit SaveFolderSearch(QObject* parent = nullptr);
    // Ends a search under way early and waits for its thread.
    ~SaveFolderSearch() override;

    // Starts a search unless one is under way.
    void start();
    bool running() const { return m_running; }
    // Whether a search has finished; folders() holds what the last one found.
    bool done() const { return m_done; }
    const SaveFolders& folders() const { return m_folders; }

    // The search itself, for the window's tests (a slow home on demand);
    // discoverInstallations when none is set.
    using Discover = std::function<discovery::Discovery(const discovery::DiscoveryOptions&)>;
    static void setDiscoverForTests(Discover discover);

signals:
    void found();

private:
    void finish(discovery::Discovery found);

    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    bool m_running = false;
    bool m_done = false;
    SaveFolders m_folders;
};

// The folder of the savegame loaded last, where it still exists; empty if not.
QString lastLoadedFolder();

// Remembers the folder of a savegame loaded, between runs.
void rememberLoadedSavegame(const QString& path);

// Qt's file dialog keeps its state (history, view, last folder) in QSettings'
// native format under the organisation "QtProject", which on Windows is the
// registry, and writes it there when it is destroyed. Made before the dialog
// and ending after it, this keeps that state in the editor's own settings
// file instead and leaves Qt's place as it found it.
class FileDialogState {
public:
    FileDialogState();
    ~FileDialogState();
    FileDialogState(const FileDialogState&) = delete;
    FileDialogState& operator=(const FileDialogState&) = delete;

    // Gives the dialog, just made, the history and view it had last time.
    void restore(QFileDialog& dialog) const;

private:
    bool m_qtSettingsExisted = false;
    QVariantMap m_before; // Qt's dialog group as found
};

// Adds the places to the dialog's sidebar after its own, under their labels,
// makes the sidebar wide enough for them, and marks the folder it shows;
// first makes the dialog speak (makeFileDialogSpeak), places or none.
void addSidebarPlaces(QFileDialog& dialog, const QList<SavePlace>& places);

} // namespace app
