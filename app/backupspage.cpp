/*
 * Shows a savegame's backups and its unsaved edits, and acts on the chosen row of either list.
 * loaded() copies the sheet's texts into m_loaded, and the edits are whatever differs from that
 * copy, plus the Rests noted since. refreshBackups() fills the upper list at once and queues the
 * readable backups; workOutNext() then compares them with the savegame in a worker thread, whose
 * answer comes back to workedOut() through the event loop, and that starts the next one. Rows and
 * vector entries are tied by an index kept in the row's first cell under Qt::UserRole. A restore
 * ends in the m_restored callback, which is to load the savegame again and so bring the page up to
 * date.
 */
#include "app/backupspage.h"
#include "app/itemlist.h"

#include "app/accessiblenames.h"
#include "app/errorbox.h"
#include "app/windowfont.h"
#include "base/errors.h"
#include "base/messages.h"
#include "savegame/format.h"
#include "savegame/layout.h"
#include "savegame/session.h"
#include "savegame/text.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace app {
namespace {

#ifdef _WIN32
// On Windows either sign can end a folder's name; elsewhere a backslash may be part of a file's
// name and must not cut it.
constexpr const char* kSeparators = "\\/";
#else
constexpr const char* kSeparators = "/";
#endif

QString utf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A file's name without its folder; bytes that are not UTF-8 show as U+FFFD.
QString nameOf(const std::string& path)
{
    // A path without a separator is taken whole as the name.
    const std::size_t slash = path.find_last_of(kSeparators);
    return utf8(slash == std::string::npos ? path : path.substr(slash + 1));
}

// The singular is for exactly 1, so 0 takes the plural: "0 days", "1 day", "2 days".
QString plural(qsizetype count, const QString& one, const QString& many)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

// "17 December 2026, 14:05" in local time, the month's name in the
// player's language; with the seconds where two backups were made in the
// same minute.
QString madeAt(std::time_t made, bool seconds)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(made));
    // A language other than German gets English month names.
    const QLocale locale(base::language() == base::Language::German ? QLocale::German : QLocale::English);
    return locale.toString(at, seconds ? BackupsPage::tr("d MMMM yyyy, hh:mm:ss")
                                       : BackupsPage::tr("d MMMM yyyy, hh:mm"));
}

// The "Made" column's width: the longest time it can show, whole.
int madeWidth(const QFontMetrics& metrics)
{
    int widest = 0;
    // The month names differ in width, so all twelve are measured. Day 28 exists in each month
    // and, like 23:58:58, fills both digits of its place.
    for (int month = 1; month <= 12; ++month)
        widest = std::max(widest, metrics.horizontalAdvance(madeAt(
                                      QDateTime(QDate(2026, month, 28), QTime(23, 58, 58)).toSecsSinceEpoch(), true)));
    // The cell's margins on either side.
    return widest + 2 * metrics.averageCharWidth();
}

// Builds a list of whole rows to read and choose from, not to edit in place. widths.at(i) goes to
// column i, so there must not be more widths than columns. The parent owns the list.
ItemList* newList(const QString& name, const QStringList& columns, const QList<int>& widths, const QRect& place,
                     QWidget* parent)
{
    auto* list = new ItemList(parent);
    list->setObjectName(name);
    list->setGeometry(place);
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The last column keeps its given width instead of filling the list. The backups' columns are
    // wider together than the 425 pixels of the list, hence the scroll bar below.
    list->header()->setStretchLastSection(false);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, widths.at(i));
    // A savegame dropped on the lists is the window's.
    list->setAcceptDrops(false);
    // Drops on a scroll area arrive at its viewport, so refusing them on the list alone would not
    // be enough.
    list->viewport()->setAcceptDrops(false);
    return list;
}

QLabel* newCaption(const QString& name, const QRect& place, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Captions hold file names and texts from savegames; with QLabel's default, one that looks
    // like markup would be shown as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The page keeps a reference to the sheet, which must outlive it. The refresh() at the end runs
// with no path set, so a new page says that no savegame is loaded and has both buttons off.
BackupsPage::BackupsPage(EditorSheet& sheet, Restored restored, QWidget* parent)
    : QWidget(parent), m_sheet(sheet), m_restored(std::move(restored))
{
    setObjectName(QStringLiteral("Sicherungen"));
    setAccessibleName(tr("Backups"));

    m_backupsCaption = newCaption(QStringLiteral("BackupsCaption"), {8, 2, 425, 18}, this);
    // The first column is measured in the font the page has at this moment; a font set later does
    // not widen it.
    m_backupList = newList(QStringLiteral("BackupList"),
                           {tr("Made"), tr("Size"), tr("Title and player"), tr("Restoring it changes")},
                           {madeWidth(fontMetrics()), 74, 190, 420}, {8, 20, 425, 84}, this);
    m_backupList->setAccessibleName(tr("Backups of the savegame, newest first"));
    m_backupList->setToolTip(
        tr("The backups each Save and Restore keeps, newest first, and what restoring one would change in the savegame"));
    m_backupsCaption->setBuddy(m_backupList);

    // What restoring the chosen backup would change, where it can be read whole.
    m_changes = newCaption(QStringLiteral("RestoreChanges"), {8, 106, 305, 46}, this);
    m_changes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_changes->setWordWrap(true);

    m_restore = new QPushButton(tr("Restore..."), this);
    m_restore->setObjectName(QStringLiteral("Wiederherstellen"));
    m_restore->setGeometry(323, 108, 110, 23);
    m_restore->setAccessibleName(tr("Restore this backup"));
    m_restore->setToolTip(tr("Put the chosen backup back in the savegame's place, keeping the savegame as it is now as "
                             "a backup; asks first"));
    m_restore->setEnabled(false);

    m_editsCaption = newCaption(QStringLiteral("EditsCaption"), {8, 154, 425, 18}, this);
    m_editList = newList(QStringLiteral("EditList"),
                         {tr("Edit"), tr("Loaded"), tr("Now"), tr("Grows the file by")},
                         {150, 74, 74, 110}, {8, 172, 425, 58}, this);
    m_editList->setAccessibleName(tr("Edits not saved yet"));
    m_editList->setToolTip(
        tr("What Save would write: each field changed since the Load, with its value loaded and now, and each Rest pressed"));
    m_editsCaption->setBuddy(m_editList);

    m_putBack = new QPushButton(tr("Put back"), this);
    m_putBack->setObjectName(QStringLiteral("Zuruecksetzen"));
    m_putBack->setGeometry(323, 234, 110, 23);
    m_putBack->setAccessibleName(tr("Put this edit back"));
    m_putBack->setToolTip(tr("Set the chosen field back to its value as loaded"));
    m_putBack->setEnabled(false);

    // Follows the current row, whether the player or a refresh moves it. The handlers can
    // therefore run in the middle of a rebuild, and the rows and the vectors behind them must fit
    // together then too.
    connect(m_backupList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { chosenBackupChanged(); });
    connect(m_editList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { chosenEditChanged(); });
    // restoreChosen() passes its failures on as exceptions after refreshing the page, so the click
    // goes through guarded().
    connect(m_restore, &QPushButton::clicked, this, [this] { guarded([this] { restoreChosen(); }); });
    connect(m_putBack, &QPushButton::clicked, this, [this] { guarded([this] { putBackChosen(); }); });
    refresh();
}

// The wait can last as long as one comparison. An answer already queued is not delivered
// afterwards, since Qt drops queued calls whose context object is destroyed.
BackupsPage::~BackupsPage()
{
    // A comparison still running reports to this page: it ends first.
    if (m_worker != nullptr)
        m_worker->wait();
}

QString BackupsPage::fileName() const
{
    return nameOf(m_path);
}

// Makes the sheet's present contents the state that edits are counted from, so the sheet must be
// filled before this call. saved() passes m_path itself, and assigning a string to itself does no
// harm.
void BackupsPage::loaded(const std::string& path)
{
    m_path = path;
    m_loaded = std::make_unique<sheet::MemorySheet>(m_sheet.field(0).numberFormat());
    // Texts are copied rather than numbers, so that Put back gives a field the very text it had.
    for (int i = 0; i < sheet::kFieldCount; ++i)
        m_loaded->field(i).setFieldText(m_sheet.field(i).fieldText());
    m_rests.clear();
    // Asked of the disk even while the page is hidden, because hasBackups() must be right then
    // too. The lists of a hidden page stay as they were until refresh() is called.
    m_hasBackups = !savegame::backupsOf(m_path).empty();
    if (isVisible())
        refresh();
}

// Without m_loaded there is nothing to compare with: editCount() gives 0, rested() notes nothing
// and putBackChosen() returns at once.
void BackupsPage::loadFailed(const std::string& path)
{
    m_path = path;
    m_loaded.reset();
    m_rests.clear();
    m_hasBackups = !savegame::backupsOf(m_path).empty();
    if (isVisible())
        refresh();
}

// What was an edit is now in the file, so the sheet becomes the new starting point and the noted
// Rests are forgotten. Without a path there is no savegame to count from.
void BackupsPage::saved()
{
    if (!m_path.empty())
        loaded(m_path);
}

void BackupsPage::rested(int slot)
{
    if (!m_loaded)
        return;
    // The days are read at the press and kept as words, so changing the field later does not alter
    // a Rest already noted.
    const long double days = m_sheet.field(sheet::StatCode::TA, slot).value();
    m_rests.push_back(
        tr("Rest %1, %2").arg(characterName(slot), plural(sheet::truncateValue(days), tr("day"), tr("days"))));
}

// Compares afresh at each call instead of counting rows, so the number holds while the list is out
// of date. Two changed fields and two Rests of one character make 4.
int BackupsPage::editCount()
{
    if (!m_loaded)
        return 0;
    return static_cast<int>(savegame::differingFields(*m_loaded, m_sheet).size() + m_rests.size());
}

void BackupsPage::refresh()
{
    refreshBackups();
    refreshEdits();
}

// Rebuilds the upper list from the disk, keeps the choice where it can and starts the comparisons
// anew.
void BackupsPage::refreshBackups()
{
    // The choice is remembered by file name, since a new backup at the top shifts the row numbers.
    const QString chosen = m_backupList->currentItem() != nullptr
                               ? m_backupList->currentItem()->data(Qt::UserRole + 1).toString()
                               : QString();
    // The rows go before m_backups: a change of the current row runs chosenBackupChanged(), which
    // looks up m_backups by the row's index.
    m_backupList->clearRows();
    m_backups.clear();
    if (m_path.empty()) {
        m_backupsCaption->setText(tr("No savegame loaded."));
        chosenBackupChanged();
        return;
    }

    // Each backup from its header and a stat; what restoring it would
    // change is worked out in the background.
    const std::vector<savegame::BackupDescription> found = m_descriptions.describe(m_path);
    // Answers asked for under an earlier number no longer count. A worker still running is not
    // stopped; workedOut() drops what it brings.
    ++m_listing;
    std::map<QString, int> sameMinute;
    // Counts the backups by their time without seconds. Two made at 14:05:10 and 14:05:40 both
    // find 2 here, and so both show their seconds.
    for (const savegame::BackupDescription& d : found)
        ++sameMinute[madeAt(d.backup.made, false)];
    m_toWorkOut.clear();

    for (const savegame::BackupDescription& d : found) {
        const savegame::BackupInfo& info = d.backup;
        Backup backup{info, madeAt(info.made, sameMinute[madeAt(info.made, false)] > 1), {}, d.problem.empty(), false,
                      false};
        QString size = tr("%1 bytes").arg(d.size);
        QString who;
        if (backup.readable) {
            // Title and player come as Windows-1252 bytes and must be converted before they are
            // read as UTF-8.
            who = utf8(savegame::windows1252ToUtf8(d.title)) + QStringLiteral(" - ")
                  + utf8(savegame::windows1252ToUtf8(d.playerName));
            backup.changes = tr("being worked out...");
            m_toWorkOut.push_back(info.path);
        } else {
            // A backup whose header cannot be read is settled here: it is not queued, and `loads`
            // stays false, which keeps Restore off.
            backup.workedOut = true;
            size.clear();
            backup.changes = tr("does not load: ") + utf8(d.problem);
        }

        const int row = m_backupList->addRow({backup.when, size, who, backup.changes});
        QStandardItem* item = m_backupList->cell(row, 0);
        // The size before the push_back below is the index this backup will get: 0 for the first
        // row.
        item->setData(static_cast<int>(m_backups.size()), Qt::UserRole);
        item->setData(nameOf(info.path), Qt::UserRole + 1);
        m_backupList->cell(row, 1)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        item->setData(tr("Backup of %1").arg(backup.when), Qt::AccessibleTextRole);
        m_backups.push_back(std::move(backup));
        // Needs both the row and the entry in m_backups, so it comes after the push_back.
        showChanges(m_backups.size() - 1);
    }

    if (m_backups.empty())
        m_backupsCaption->setText(tr("No backups of %1 yet: each Save keeps one.").arg(fileName()));
    else
        m_backupsCaption->setText(tr("Backups of %1, newest first:").arg(fileName()));
    // The one chosen before stays chosen; else the newest.
    const QStandardItem* choose = m_backupList->topLevelItem(0);
    for (int i = 0; i < m_backupList->topLevelItemCount(); ++i) {
        if (m_backupList->topLevelItem(i)->data(Qt::UserRole + 1).toString() == chosen)
            choose = m_backupList->topLevelItem(i);
    }
    m_backupList->setCurrentItem(choose);
    // Called directly as well, because the selection model gives no signal when the current row
    // stays the same.
    chosenBackupChanged();
    m_hasBackups = !m_backups.empty();
    // If a worker from the earlier listing is still busy this returns at once, and workedOut()
    // takes up the new queue.
    workOutNext();
}

// Writes one backup's result into its row. `index` serves as the row number too, so rows must stay
// in the order of m_backups; sorting the list would break this.
void BackupsPage::showChanges(std::size_t index)
{
    const Backup& backup = m_backups.at(index);
    const int row = static_cast<int>(index);
    m_backupList->cell(row, 3)->setText(backup.changes);
    // The four texts are put in by one arg() call, so a "%1" within a file name or title is not
    // taken for a place to fill. An unreadable backup has no size, and its comma is left out too.
    QString about = tr("%1\n%2%3\nRestoring it changes: %4")
                        .arg(nameOf(backup.info.path),
                             m_backupList->cell(row, 1)->text().isEmpty()
                                 ? QString()
                                 : m_backupList->cell(row, 1)->text() + QStringLiteral(", "),
                             m_backupList->cell(row, 2)->text(), backup.changes);
    if (backup.info.origin == savegame::BackupOrigin::OtherEditor)
        about += QLatin1Char('\n') + tr("Made by the editor of another computer or user: never removed, restored only when chosen");
    else if (backup.info.origin == savegame::BackupOrigin::EarlierVersion)
        about += QLatin1Char('\n') + tr("Named as an earlier version of this editor named backups: never removed, restored only when chosen");
    m_backupList->cell(row, 0)->setData(about, Qt::AccessibleDescriptionRole);
    for (int column = 0; column < m_backupList->columnCount(); ++column)
        m_backupList->cell(row, column)->setToolTip(about);
}

// Takes one path off the queue and starts its comparison. It is called after a listing and after
// each answer, and the m_worker check keeps the two from starting a second worker.
void BackupsPage::workOutNext()
{
    if (m_worker != nullptr)
        return;
    if (m_toWorkOut.empty()) {
        // Also reached when a listing had nothing to compare, so the signal does not mean that a
        // comparison ran.
        emit changesWorkedOut();
        return;
    }
    // The chosen backup goes first.
    if (const QStandardItem* item = m_backupList->currentItem()) {
        const std::string& chosen = m_backups.at(static_cast<std::size_t>(item->data(Qt::UserRole).toInt())).info.path;
        const auto it = std::find(m_toWorkOut.begin(), m_toWorkOut.end(), chosen);
        // Moves the chosen path to the front and keeps the order of the others: a, b, c, d with c
        // chosen becomes c, a, b, d.
        if (it != m_toWorkOut.end())
            std::rotate(m_toWorkOut.begin(), it, it + 1);
    }
    const std::string backup = m_toWorkOut.front();
    m_toWorkOut.pop_front();
    // The worker gets its own copies of the paths and of the translated text, since m_path may
    // change in the window's thread meanwhile.
    const std::string savegameFile = m_path;
    const std::string same = tr("the same as the savegame").toStdString();
    m_worker = QThread::create([this, savegameFile, backup, same, listing = m_listing] {
        // One savegame in memory at a time; the window holds its own.
        WorkedOut found{backup, {}, WorkedOut::Kind::Changes, listing};
        std::string failing;
        try {
            const savegame::Comparison c = savegame::compareSavegames(savegameFile, backup, &failing);
            found.text = savegame::describeDifferences(c.fields, same);
        } catch (const base::Error& e) {
            found.text = savegame::describeError(e);
            // `failing` tells the two files apart: if it is not the backup's path, the savegame is
            // the one that did not load.
            found.kind = failing == backup ? WorkedOut::Kind::BackupFails : WorkedOut::Kind::SavegameFails;
        } catch (const std::exception& e) {
            found.text = e.what();
            found.kind = WorkedOut::Kind::BackupFails;
        }
        // The worker uses `this` just to post its answer; workedOut() runs in the page's thread,
        // so the members need no lock.
        QMetaObject::invokeMethod(this, [this, found] { workedOut(found); }, Qt::QueuedConnection);
    });
    connect(m_worker, &QThread::finished, m_worker, &QObject::deleteLater);
    m_worker->start(QThread::LowPriority);
}

void BackupsPage::workedOut(const WorkedOut& found)
{
    // Cleared first, or workOutNext() below would take the worker for busy and the queue would
    // stop.
    m_worker = nullptr;
    // The listing number is part of the condition, so a late answer changes no row. If it was
    // asked for in listing 3 and a refresh made listing 4, the path is in the new queue again, and
    // the call at the end goes on with that.
    for (std::size_t i = 0; i < m_backups.size() && found.listing == m_listing; ++i) {
        Backup& backup = m_backups[i];
        if (backup.info.path != found.path || backup.workedOut)
            continue;
        backup.workedOut = true;
        // Where the savegame is what fails, the backup counts as loading, so that Restore stays
        // available for replacing a broken savegame.
        backup.loads = found.kind != WorkedOut::Kind::BackupFails;
        if (found.kind == WorkedOut::Kind::Changes)
            backup.changes = utf8(found.text);
        else if (found.kind == WorkedOut::Kind::SavegameFails)
            backup.changes = tr("a savegame that loads; the one there now does not: ") + utf8(found.text);
        else
            backup.changes = tr("does not load: ") + utf8(found.text);
        showChanges(i);
    }
    chosenBackupChanged();
    workOutNext();
}

// Rebuilds the lower list: the changed fields first, in the order of m_edits, then the Rests.
void BackupsPage::refreshEdits()
{
    // The choice is kept by row number here, so that after a Put back the next edit is chosen. No
    // current row is -1 and becomes 0.
    const int chosenRow = std::max(m_editList->currentRow(), 0);
    m_editList->clearRows();
    m_edits.clear();
    if (!m_loaded) {
        // m_loaded is missing either because nothing was loaded yet, which leaves the caption
        // empty, or because the Load failed.
        m_editsCaption->setText(m_path.empty() ? QString() : tr("The savegame did not load: no edits."));
        chosenEditChanged();
        return;
    }
    m_edits = savegame::differingFields(*m_loaded, m_sheet);
    for (std::size_t i = 0; i < m_edits.size(); ++i) {
        const savegame::FieldDifference& edit = m_edits[i];
        const sheet::FieldDef& def = sheet::fieldTable().at(static_cast<std::size_t>(edit.field));
        const std::int64_t grows = savegame::growthOf({edit});
        const int row = m_editList->addRow({utf8(savegame::fieldCaption(def)), utf8(edit.from), utf8(edit.to),
                                            grows > 0 ? tr("%1 bytes").arg(grows) : QString()});
        QStandardItem* item = m_editList->cell(row, 0);
        item->setData(static_cast<int>(i), Qt::UserRole);
        item->setData(utf8(savegame::describeDifference(edit)), Qt::AccessibleTextRole);
        item->setToolTip(fieldAccessibleName(def));
        for (int column = 1; column <= 2; ++column)
            m_editList->cell(row, column)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    for (const QString& rest : m_rests) {
        QStandardItem* item = m_editList->cell(m_editList->addRow({rest}), 0);
        // A Rest has no entry in m_edits. The -1 marks it, and both chosenEditChanged() and
        // putBackChosen() look for that sign.
        item->setData(-1, Qt::UserRole);
        item->setToolTip(tr("A Rest is undone only by loading the savegame again"));
    }

    const int count = m_editList->topLevelItemCount();
    if (count == 0) {
        m_editsCaption->setText(tr("No edits since the Load."));
    } else {
        QString caption = tr("%1 not saved yet").arg(plural(count, tr("edit"), tr("edits")));
        // Asked for all edits together, not added up from the rows.
        const std::int64_t grows = savegame::growthOf(m_edits);
        if (grows > 0)
            caption += tr("; Save grows the file by %1 bytes").arg(grows);
        m_editsCaption->setText(caption + QLatin1Char(':'));
    }
    // Putting back the last of three edits leaves chosenRow 2 with a count of 2, and row 1 is
    // chosen. The inner max keeps the upper bound at 0 for an empty list, as std::clamp needs it
    // not below the lower one.
    m_editList->setCurrentItem(m_editList->topLevelItem(std::clamp(chosenRow, 0, std::max(count - 1, 0))));
    chosenEditChanged();
}

void BackupsPage::chosenBackupChanged()
{
    const QStandardItem* item = m_backupList->currentItem();
    const Backup* backup =
        item != nullptr ? &m_backups.at(static_cast<std::size_t>(item->data(Qt::UserRole).toInt())) : nullptr;
    // A readable backup can be restored while its comparison is still pending; once that is done,
    // `loads` decides.
    const bool restorable = backup != nullptr && backup->readable && (!backup->workedOut || backup->loads);
    m_restore->setEnabled(restorable);
    // The `changes` text is worded to follow either opening, as in "It does not load: ...".
    const QString changes = backup == nullptr ? QString()
                            : restorable      ? tr("Restoring it changes: %1").arg(backup->changes)
                                              : tr("It %1").arg(backup->changes);
    m_changes->setText(changes);
    m_changes->setToolTip(changes);
    m_restore->setAccessibleDescription(
        backup != nullptr
            ? tr("Puts the backup of %1 back in the place of %2").arg(backup->when, fileName())
            : QString());
}

void BackupsPage::chosenEditChanged()
{
    const QStandardItem* item = m_editList->currentItem();
    // Off with no row chosen and on a Rest, whose index is -1.
    m_putBack->setEnabled(item != nullptr && item->data(Qt::UserRole).toInt() >= 0);
}

// Asks, puts the backup in the savegame's place and has it loaded again. A failure is passed on to
// the caller after the page has been refreshed.
void BackupsPage::restoreChosen()
{
    const QStandardItem* item = m_backupList->currentItem();
    if (item == nullptr || m_path.empty())
        return;
    // A copy, not a reference: the question runs its own event loop, in which workedOut() can
    // change the entry or a refresh can rebuild m_backups.
    const Backup backup = m_backups.at(static_cast<std::size_t>(item->data(Qt::UserRole).toInt()));

    QMessageBox box(QMessageBox::Question, applicationTitle(),
                    tr("Restore %1 from the backup of %2?").arg(fileName(), backup.when),
                    QMessageBox::NoButton, window());
    box.setObjectName(QStringLiteral("RestoreQuestion"));
    box.setFont(windowFont(kWindowFontPixels));
    QString detail = tr("Restoring it changes: %1.").arg(backup.changes);
    if (backup.info.origin == savegame::BackupOrigin::OtherEditor)
        detail += QStringLiteral("\n\n") + tr("This backup was not made by this editor but by the editor of another computer or user.");
    else if (backup.info.origin == savegame::BackupOrigin::EarlierVersion)
        detail += QStringLiteral("\n\n") + tr("This backup was not made by this editor; it is named as earlier versions named backups.");
    detail += QStringLiteral("\n\n")
              + tr("The savegame as it is now is kept as a backup, so another restore can undo this one. The restored "
                   "savegame is then loaded.");
    // Counted before the restore, as the Load that follows makes a new starting point and the
    // edits are gone.
    if (const int edits = editCount(); edits == 1)
        detail += QStringLiteral("\n\n") + tr("The edit made since the Load is lost.");
    else if (edits > 1)
        detail += QStringLiteral("\n\n") + tr("The %1 edits made since the Load are lost.").arg(edits);
    box.setInformativeText(detail);
    QPushButton* restore = box.addButton(tr("Restore"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // Enter and Escape both mean Cancel, so replacing the savegame takes a deliberate choice of
    // Restore.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() != restore)
        return;

    savegame::RestoreResult result;
    try {
        result = savegame::restoreBackup(m_path, backup.info.path);
    } catch (...) {
        // Nothing was written; the list shows the folder as it is.
        refresh();
        throw;
    }
    // Kept apart from the restore above: by now the backup is in place, and what fails here is
    // what follows it. The refresh lists the backups as the restore left them.
    try {
        // Loading it again refreshes the page.
        m_restored(m_path, result);
    } catch (...) {
        refresh();
        throw;
    }
}

void BackupsPage::putBackChosen()
{
    const QStandardItem* item = m_editList->currentItem();
    if (item == nullptr || !m_loaded)
        return;
    const int index = item->data(Qt::UserRole).toInt();
    if (index < 0)
        return;
    const int field = m_edits.at(static_cast<std::size_t>(index)).field;
    // Changes the sheet alone; the file is not touched. The field then equals its loaded text, so
    // refreshEdits() no longer lists it.
    m_sheet.field(field).setFieldText(m_loaded->field(field).fieldText());
    refreshEdits();
    emit editsChanged();
    // The keyboard stays on the list, on the edit that took its place.
    if (m_editList->topLevelItemCount() > 0)
        m_editList->setFocus(Qt::OtherFocusReason);
}

} // namespace app
