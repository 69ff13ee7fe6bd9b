#pragma once
// The Backups page: the loaded savegame's backups, newest first, each with
// what restoring it would change, and the Restore that puts one back; and the
// edits made since the Load that Save would write, each of which can be put
// back to its loaded value.

#include "app/editorsheet.h"
#include "savegame/backup.h"
#include "savegame/backupdescription.h"
#include "savegame/compare.h"
#include "savegame/restore.h"
#include "sheet/memorysheet.h"

#include <QPointer>
#include <QString>
#include <QThread>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace app {

class ItemList;

class BackupsPage final : public QWidget {
    Q_OBJECT

public:
    // `restored` runs once a restore of the savegame stands, to load it again.
    using Restored = std::function<void(const std::string& saveFile, const savegame::RestoreResult&)>;
    BackupsPage(EditorSheet& sheet, Restored restored, QWidget* parent = nullptr);
    ~BackupsPage() override;

    // A Load of `path` ran to its end: the edits count from what the sheet
    // holds now.
    void loaded(const std::string& path);
    // A Load of `path` stopped part-way: its backups are shown, no edits.
    void loadFailed(const std::string& path);
    // A Save went through: the sheet is what the file holds.
    void saved();
    // A Rest pressed: it reaches the file only with Save.
    void rested(int slot);

    // Whether the savegame had backups when it was last loaded, saved or
    // shown.
    bool hasBackups() const { return m_hasBackups; }

    // The edits Save would write: the fields changed since the Load and the
    // Rest presses.
    int editCount();

    // Reads the backups from disk and the edits from the sheet again.
    void refresh();

    // Whether what restoring some backup would change is still being
    // worked out (in the background, one backup at a time).
    bool changesPending() const { return m_worker != nullptr || !m_toWorkOut.empty(); }

signals:
    // An edit was put back.
    void editsChanged();
    // What restoring each listed backup would change is worked out.
    void changesWorkedOut();

private:
    struct Backup {
        savegame::BackupInfo info;
        QString when;
        QString changes; // what restoring it would change, or why it cannot be restored
        bool readable = false; // its header reads as a savegame's
        bool workedOut = false; // `changes` and `loads` are known
        bool loads = false;
    };
    // What a worker found for one backup.
    struct WorkedOut {
        std::string path;
        std::string text;
        enum class Kind { Changes, BackupFails, SavegameFails } kind = Kind::Changes;
        unsigned listing = 0; // the listing it was asked for
    };

    void refreshBackups();
    // Starts the next backup's comparison off the window's thread, the one
    // chosen first; one at a time, so that one backup is held at a time.
    void workOutNext();
    void workedOut(const WorkedOut& found);
    void showChanges(std::size_t index);
    void refreshEdits();
    void chosenBackupChanged();
    void chosenEditChanged();
    void restoreChosen();
    void putBackChosen();
    QString fileName() const;

    EditorSheet& m_sheet;
    Restored m_restored;
    std::string m_path;
    // The sheet as loaded or last saved; none where the Load failed.
    std::unique_ptr<sheet::MemorySheet> m_loaded;
    std::vector<QString> m_rests; // each Rest pressed since, in words
    std::vector<Backup> m_backups;
    bool m_hasBackups = false;
    std::vector<savegame::FieldDifference> m_edits;
    // The backups as last described, kept by each file's identity.
    savegame::BackupDescriptions m_descriptions;
    std::deque<std::string> m_toWorkOut; // paths of backups still to compare
    QPointer<QThread> m_worker;
    unsigned m_listing = 0; // counts the listings: a late answer to an earlier one is dropped

    QLabel* m_backupsCaption = nullptr;
    ItemList* m_backupList = nullptr;
    QLabel* m_changes = nullptr;
    QPushButton* m_restore = nullptr;
    QLabel* m_editsCaption = nullptr;
    ItemList* m_editList = nullptr;
    QPushButton* m_putBack = nullptr;
};

} // namespace app
