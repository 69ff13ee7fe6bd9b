#pragma once
// The editor window: six pages of the character sheet and help, the Load,
// Save and Rest commands, the progress bar and the open dialog.

#include "app/editorsheet.h"
#include "app/savefolders.h"
#include "savegame/progress.h"
#include "savegame/restore.h"
#include "savegame/session.h"

#include <QByteArray>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QCloseEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFileDialog;
class QFileSystemWatcher;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace app {

class BackupsPage;
class SaveNote;

// Fortschritt as the core's progress: a step past the maximum starts the bar
// over at its minimum.
class BarProgress final : public savegame::Progress {
public:
    explicit BarProgress(QProgressBar& bar) : m_bar(bar) {}
    void step() override;

private:
    QProgressBar& m_bar;
};

class TEditor final : public QWidget {
    Q_OBJECT

public:
    explicit TEditor(QWidget* parent = nullptr);
    ~TEditor() override;

    // Loads a savegame named at start (on the command line, or a file dropped
    // on the program) exactly as if the player had chosen it in the dialog.
    void openAtStart(const QString& path);
    // The same for a path as the operating system spells it (on Linux, bytes
    // that need not be UTF-8).
    void openAtStartNative(const std::string& path);

    EditorSheet& sheet() { return m_sheet; }
    // The search for the game's SAVE folders, started with the window.
    SaveFolderSearch& saveFolderSearch() { return *m_search; }
    // The savegame module's state and TData, from FormCreate to FormDestroy.
    savegame::Session& session() { return *m_session; }

protected:
    // One savegame dropped on the window is loaded as Load would load it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Edits that Save could still write are not dropped unasked.
    void closeEvent(QCloseEvent* event) override;

private:
    void LadenClick();
    // A search for the SAVE folders ended: an open dialog gets its places.
    void savePlacesFound();
    std::optional<QString> chooseSavegame();
    void FormCreate();
    void InvalidEntry(QObject* Sender);
    void SpeichernClick();
    void FormDestroy();
    void RastenClick(QObject* Sender);

    // A field typed into or a Rest pressed: the sheet holds what the file
    // does not, and a save's confirmation no longer holds.
    void edited();
    // The caption, with the place of the mark for unsaved edits.
    void setCaption(const QString& caption);
    // The edits Save would write, or could write after a Load of the file
    // saved: since the last Load or Save, none put back.
    int editCount();
    // The caption marks edits not saved.
    void showUnsavedMark();

    // What would drop the sheet's edits.
    enum class Dropping { Close, Load };
    // Asks before edits are dropped: Save, Discard or Cancel while Save can
    // write them; after a save, which cannot, Load Again (which keeps them),
    // Discard or Cancel. True if they may be dropped.
    bool mayDropEdits(Dropping why);
    bool askToSave(Dropping why, int edits);
    bool askToLoadAgain(Dropping why, int edits);
    // Loads the savegame again and makes the edits since its last Load or
    // Save anew, so that Save can write them.
    void loadAgainKeepingEdits();

    // After a Save the sheet shows what the file holds and takes no edits
    // until the next Load: no Save could write them.
    void lockEdits(bool locked);
    // A key that would have edited a field locked after a Save.
    void editRefused();

    // The savegame loaded is watched, so that a change made on disk by
    // another program (the game saving) is told at once, not at Save, with
    // Load Again offered in the bar's place.
    void watchSavegame();
    void checkSavegameOnDisk();
    void askAboutChangeOnDisk();

    // Ctrl+O, Ctrl+S, F1 and the keys that go from page to page.
    void addShortcuts();
    // The page `step` pages on, with the focus on its first control.
    void turnPage(int step);
    void focusPage(QWidget* page);

    // Load from a path given at start, dropped or restored: as Load, without
    // the dialog.
    void loadFile(const std::string& path);
    // What Load, Save and every load begin with: typed fields left, the bar
    // at its minimum.
    void startCommand();
    // The one way a savegame is loaded into the window.
    void load(const std::string& path);
    // Every field whose text the player typed and has not left yet is left
    // now, so that no command reads a value that has not been clamped.
    void leaveTypedFields();
    void finishProgress();
    QWidget* pageForSlot(int playerSlot) const;
    // The Backups page of the savegame loaded last.
    BackupsPage& backupsPage();
    // Its tab, after the Help page, once there is something on it: a backup
    // of the savegame, or an edit.
    void offerBackupsPage();
    void restored(const std::string& path, const savegame::RestoreResult& result);

    EditorSheet m_sheet;

    QTabWidget* pageTabs = nullptr;
    QWidget* Abenteurer = nullptr;
    QWidget* Dieb = nullptr;
    QWidget* Moench = nullptr;
    QWidget* Zauberkundige = nullptr;
    QWidget* Andere = nullptr;
    QWidget* Hilfe = nullptr;
    QPlainTextEdit* HilfeText = nullptr;
    QPushButton* loadButton = nullptr;
    QPushButton* saveButton = nullptr;
    QProgressBar* Fortschritt = nullptr;
    SaveNote* m_saveNote = nullptr;
    QFileDialog* Datei = nullptr;
    BackupsPage* m_backupsPage = nullptr;
    QPushButton* restButton1 = nullptr;
    QPushButton* restButton2 = nullptr;
    QPushButton* restButton3 = nullptr;
    QPushButton* restButton4 = nullptr;
    QPushButton* restButton5 = nullptr;
    QPushButton* restButton6 = nullptr;

    // The caption without a restore's confirmation ("Duskmoor - " and the
    // title, with the unsaved mark's place).
    QString m_caption;
    bool m_unsavedEdits = false;
    // A Save went through since the last Load: what the sheet held then, and
    // the Rest presses since, which Load Again makes anew.
    bool m_saved = false;
    // What the sheet held at the last Load or Save, and the Rest presses
    // since, which Load Again makes anew.
    std::vector<std::string> m_baseTexts;
    std::vector<int> m_restsSinceBase;
    // The savegame as last loaded or saved here (size and time, content),
    // and whether a change on disk waits to be told.
    QFileSystemWatcher* m_watcher = nullptr;
    bool m_watching = false;
    QString m_onDisk;
    QByteArray m_contentKnown;
    bool m_changeToTell = false;
    // The open dialog's initial folder, kept from one Load to the next.
    QString m_initialFolder;
    QList<SavePlace> m_savePlaces;
    SaveFolderSearch* m_search = nullptr;
    std::unique_ptr<BarProgress> m_progress;
    // The window's sheet and bar are its own, so it is made once they are.
    std::optional<savegame::Session> m_session;
};

} // namespace app
