#pragma once
// What the last Save or Restore did, shown in the progress bar's place once
// the bar has run: "Saved" and the name of the backup it made, or "Restored"
// and the name of the backup put back, until the next edit or Load. A screen
// reader is told when it shows: it is a notification.

#include <QLabel>
#include <QString>

namespace app {

class SaveNote final : public QLabel {
    Q_OBJECT

public:
    // Laid over `bar`, hidden until a save.
    explicit SaveNote(QWidget& bar);

    // Shows the note for a save whose backup is `backupName` (a file name).
    void showSaved(const QString& backupName);
    // Shows that the save wrote nothing: its bytes were the savegame's.
    void showUnchanged();

    // Shows the note for a restore of the backup `restoredFrom`, the
    // savegame as it was kept as `keptAs` where one was made (file names).
    void showRestored(const QString& restoredFrom, const QString& keptAs);

    // What a Rest changed: "Hadro rested" over "CO 38 to 52".
    void showRested(const QString& who, const QString& changes);

    // After a Save, to a key that would edit: the fields take edits again
    // once the savegame `fileName` is loaded again.
    void showLoadFirst(const QString& fileName);

    // The savegame `fileName` changed on disk since it was loaded or saved
    // here, with a link that loads it again, keeping the edits.
    void showChangedOnDisk(const QString& fileName, bool edits);
    // Whether the note offers Load Again, which an edit does not take away.
    bool offersLoadAgain() const { return m_offersLoadAgain && !isHidden(); }

    // The backup's name as the note shows it: whole where it fits.
    QString shownName() const { return m_shownName; }

signals:
    void loadAgainAsked();

private:
    void showNote(const QString& headline, const QString& name, const QString& whole);
    // Back to plain text, for every note but the one with a link.
    void plain();

    QString m_shownName;
    bool m_offersLoadAgain = false;
};

} // namespace app
