// The Backups page: the savegame's backups seen and restored through the
// page, and the edits not saved yet seen and put back, with the keyboard.

#include "savegame/backup.h"
#include "savegame/compare.h"
#include "app/backupspage.h"
#include "app/itemlist.h"
#include "app/savenote.h"
#include "tests/app/uitest.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>

#include <ctime>
#include <filesystem>
#include <memory>

using fixtures::Bytes;
using fixtures::SavegameBuilder;

class BackupsPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pageComesWithABackupOrAnEditAndFitsThePage();
    void restoreThroughThePage_data();
    void restoreThroughThePage();
    void aRestoreThatFailsChangesNothing();
    void aSavegameThatNoLongerLoadsIsRestored();
    void backupsThatDoNotLoadCannotBeChosenForRestore();
    void editsAreListedAndPutBack();
    void everyControlReachedByTabAndNamed();

private:
    std::unique_ptr<fixtures::TempDir> m_noPrefix;
};

namespace {

constexpr std::time_t kMade = 1'797'516'300; // 17 December 2026, 14:05 UTC

// "Backup of 17 December 2026, 14:05" in local time, as the C library says it.
QString backupOf(std::time_t made)
{
    const std::tm local = *std::localtime(&made);
    char text[64];
    std::strftime(text, sizeof text, "%d %B %Y, %H:%M", &local);
    QString day = QString::fromLatin1(text);
    if (day.startsWith('0'))
        day.remove(0, 1);
    return "Backup of " + day;
}

// What the restore question showed, and whether it was answered with Restore.
struct Asked {
    bool shown = false;
    QString text;
    QString informative;
};

std::shared_ptr<Asked> answerRestoreQuestion(bool restore, std::function<void()> beforeAnswer = {})
{
    auto asked = std::make_shared<Asked>();
    uitest::whenModal("QMessageBox", [asked, restore, beforeAnswer](QWidget* widget) {
        auto* box = static_cast<QMessageBox*>(widget);
        asked->shown = true;
        asked->text = box->text();
        asked->informative = box->informativeText();
        if (beforeAnswer)
            beforeAnswer();
        for (QAbstractButton* b : box->buttons()) {
            if ((b->text() == "Restore") == restore && box->buttonRole(b) != QMessageBox::ActionRole) {
                b->click();
                return;
            }
        }
        box->reject();
    });
    return asked;
}

app::ItemList* list(uitest::Window& w, const char* name)
{
    return w.find<app::ItemList>(name);
}

QStringList column(app::ItemList* list, int c)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->cell(i, c)->text();
    return texts;
}

QString accessibleName(app::ItemList* list, int row)
{
    return list->topLevelItem(row)->data(Qt::AccessibleTextRole).toString();
}

// Shows the Backups page and waits until what restoring each backup would
// change is worked out, which happens off the window's thread.
void showBackups(uitest::Window& w)
{
    w.showPage("Backups");
    const auto* page = w.find<app::BackupsPage>("Sicherungen");
    QVERIFY(page != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!page->changesPending(), 60000);
}

// Chooses a row of a list as a player does: a click into it, then the arrow keys.
void chooseRow(uitest::Window& w, app::ItemList* list, int row)
{
    w.click(list->viewport());
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < row; ++i)
        QTest::keyClick(list, Qt::Key_Down);
}

// Tabs to the button from the list and presses it with the space bar.
void pressWithKeys(QWidget* button)
{
    int guard = 0;
    while (QApplication::focusWidget() != button && guard++ < 20)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(button, Qt::Key_Space);
}

} // namespace

void BackupsPageTest::initTestCase()
{
    m_noPrefix = std::make_unique<fixtures::TempDir>();
    QLocale::setDefault(QLocale::c());
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void BackupsPageTest::init()
{
    qputenv("WINEPREFIX", QByteArray::fromStdString(m_noPrefix->path()));
}

void BackupsPageTest::cleanup()
{
    uitest::resetBetweenTests();
}

// The page is there once it has something to show: a backup of the
// savegame, or an edit; the six pages before it stay as they are.
void BackupsPageTest::pageComesWithABackupOrAnEditAndFitsThePage()
{
    fixtures::TempDir dir;
    const QString path = uitest::writeSavegame(dir, SavegameBuilder());
    const QString other = uitest::writeSavegame(dir, SavegameBuilder(), "SAVE2.sav");
    fixtures::writeFile(savegame::backupName(other.toStdString(), kMade, 1), SavegameBuilder().build());

    for (const bool edit : {true, false}) {
        uitest::Window w;
        auto* pages = w.find<QTabWidget>("Seiten");
        const int before = pages->count();
        QCOMPARE(pages->tabText(before - 1), QString("Help"));
        w.load(path);
        QCOMPARE(pages->count(), before);
        if (edit)
            w.typeInto("GM1", "5");
        else
            w.load(other);
        QCOMPARE(pages->count(), before + 1);
        QCOMPARE(pages->tabText(before), QString("Backups"));
        QCOMPARE(w.editor().size(), QSize(464, 344));
        if (edit) // Load asks about the edit first
            uitest::whenModal("QMessageBox", [](QWidget* box) {
                static_cast<QMessageBox*>(box)->button(QMessageBox::Discard)->click();
            });
        w.load(path);
        QCOMPARE(pages->count(), before + 1);
    }

    uitest::Window w;
    w.load(other);
    // Every control inside the page, none over another.
    showBackups(w);
    QWidget* page = w.find<QWidget>("Sicherungen");
    QCOMPARE(w.currentPage(), QString("Sicherungen"));
    const QList<QWidget*> controls = page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QVERIFY(controls.size() >= 6);
    for (QWidget* a : controls) {
        QVERIFY2(page->rect().contains(a->geometry()), qPrintable(a->objectName()));
        for (QWidget* b : controls)
            QVERIFY2(a == b || !a->geometry().intersects(b->geometry()),
                     qPrintable(a->objectName() + " overlaps " + b->objectName()));
    }
}

void BackupsPageTest::restoreThroughThePage_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("Restore") << true;
    QTest::newRow("Cancel") << false;
}

void BackupsPageTest::restoreThroughThePage()
{
    QFETCH(bool, confirm);
    fixtures::TempDir dir;
    const SavegameBuilder builder = SavegameBuilder().title("Im Moor").stat(2, sheet::StatCode::GM, 120);
    const QString path = uitest::writeSavegame(dir, builder);
    const std::string file = path.toStdString();
    uitest::Window w;
    w.load(path);
    w.typeInto("GM2", "500");
    w.typeInto("ST3", QString::number(builder.strengthOf(3) + 1));
    w.clickSave();
    const Bytes saved = fixtures::readFile(file);
    QCOMPARE(saved.size(), builder.build().size() + 27);

    showBackups(w);
    app::ItemList* backups = list(w, "BackupList");
    QCOMPARE(backups->topLevelItemCount(), 1);
    const QString made = backups->cell(0, 0)->text();
    QCOMPARE(accessibleName(backups, 0), "Backup of " + made);
    QCOMPARE(column(backups, 3), QStringList{QString("Thief GC 500 \u2192 120, Monk ST %1 \u2192 %2")
                                                 .arg(builder.strengthOf(3) + 1)
                                                 .arg(builder.strengthOf(3))});
    QVERIFY2(backups->cell(0, 2)->text().contains("Im Moor"), qPrintable(backups->cell(0, 2)->text()));
    QCOMPARE(w.find<QLabel>("RestoreChanges")->text(), "Restoring it changes: " + backups->cell(0, 3)->text());
    // Nothing edited since the Save.
    QCOMPARE(list(w, "EditList")->topLevelItemCount(), 0);

    w.load(path); // the fields take edits again after a Save only once loaded
    w.typeInto("GM1", "7"); // an edit the restore drops
    const QString restoredFrom = QFileInfo(QString::fromStdString(savegame::listBackups(file).at(0))).fileName();
    showBackups(w);
    chooseRow(w, backups, 0);
    const auto asked = answerRestoreQuestion(confirm);
    pressWithKeys(w.find<QPushButton>("Wiederherstellen"));
    QVERIFY(asked->shown);
    QVERIFY2(asked->text.contains("SAVE1.sav") && asked->text.contains(made), qPrintable(asked->text));
    for (const QString& said : {QString("Thief GC 500 \u2192 120"), QString("as it is now is kept as a backup"),
                                QString("The edit made since the Load is lost.")})
        QVERIFY2(asked->informative.contains(said), qPrintable(asked->informative));

    if (!confirm) {
        QCOMPARE(fixtures::readFile(file), saved);
        QCOMPARE(savegame::listBackups(file).size(), std::size_t{1});
        QCOMPARE(w.text("GM1"), QString("7"));
        return;
    }
    // The backup's bytes in the savegame's place, the savegame as it was kept
    // as the newest backup, and the restored savegame loaded to edit on.
    QCOMPARE(fixtures::readFile(file), builder.build());
    const auto own = savegame::ownBackupsNewestFirst(file);
    QCOMPARE(own.size(), std::size_t{2});
    QCOMPARE(fixtures::readFile(own.front().path), saved);
    QCOMPARE(w.text("GM2"), QString("120"));
    QCOMPARE(w.text("GM1"), QString::number(131));
    QVERIFY(w.find<QPushButton>("Speichern")->isEnabled());
    QVERIFY2(w.caption().startsWith("Duskmoor - Im Moor - restored from "),
             qPrintable(w.caption()));
    const QString keptAs = QFileInfo(QString::fromStdString(own.front().path)).fileName();
    QVERIFY2(w.caption().endsWith(keptAs), qPrintable(w.caption()));
    // Said in the bar's place too, as a save is, since the caption is cut:
    // the backup put back, and whole in the tooltip and to a screen reader.
    auto* note = w.find<app::SaveNote>("SaveNote");
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), "Restored\n" + note->shownName());
    const QStringList ends = note->shownName().split(QChar(0x2026));
    QVERIFY2(note->shownName() == restoredFrom
                 || (ends.size() == 2 && restoredFrom.startsWith(ends[0]) && restoredFrom.endsWith(ends[1])),
             qPrintable(note->shownName()));
    const QString whole = "The savegame was restored from " + restoredFrom
                          + "; the savegame as it was is kept as " + keptAs;
    QCOMPARE(note->toolTip(), whole);
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(note);
    QCOMPARE(told->text(QAccessible::Name), QString("Restored"));
    QCOMPARE(told->text(QAccessible::Description), whole);
    // The Backups page stays, and shows the folder as it is now: what
    // restoring each would change.
    QCOMPARE(w.currentPage(), QString("Sicherungen"));
    showBackups(w);
    QCOMPARE(backups->topLevelItemCount(), 2);
    QCOMPARE(backups->cell(0, 3)->text(), QString("Thief GC 120 \u2192 500, Monk ST %1 \u2192 %2")
                                                    .arg(builder.strengthOf(3))
                                                    .arg(builder.strengthOf(3) + 1));
    QCOMPARE(backups->cell(1, 3)->text(), QString("the same as the savegame"));

    // Edited on and saved: the restored savegame is the one written.
    QVERIFY(w.activate()); // after the question box, as after any dialog
    w.showPage("Thief");
    w.typeInto("EP2", "99");
    QCOMPARE(w.text("EP2"), QString("99"));
    w.clickSave();
    const savegame::Comparison c = savegame::compareSavegames(savegame::ownBackupsNewestFirst(file).front().path, file);
    QCOMPARE(c.from.size, builder.build().size());
    const QString written = QString::fromStdString(savegame::describeDifferences(c.fields, "none"));
    QCOMPARE(written, QString("Thief EP 380 \u2192 99"));
}

void BackupsPageTest::aRestoreThatFailsChangesNothing()
{
    fixtures::TempDir dir;
    const QString path = uitest::writeSavegame(dir, SavegameBuilder().title("Im Moor"));
    const std::string file = path.toStdString();
    uitest::Window w;
    w.load(path);
    w.typeInto("GM2", "500");
    w.clickSave();
    const Bytes saved = fixtures::readFile(file);
    const std::string backup = savegame::listBackups(file).at(0);
    const QString caption = w.caption();

    showBackups(w);
    chooseRow(w, list(w, "BackupList"), 0);
    // The backup goes while the question is asked, as if a file manager took it.
    std::shared_ptr<uitest::BoxSeen> error;
    answerRestoreQuestion(true, [&] {
        std::filesystem::remove(backup);
        error = uitest::expectErrorBox();
    });
    pressWithKeys(w.find<QPushButton>("Wiederherstellen"));
    QVERIFY(error != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(error->shown, 60000);
    QCOMPARE(error->icon, QMessageBox::Critical);
    QVERIFY2(error->text.contains(QFileInfo(QString::fromStdString(backup)).fileName()), qPrintable(error->text));
    QCOMPARE(fixtures::readFile(file), saved);
    QVERIFY(savegame::listBackups(file).empty());
    QCOMPARE(w.caption(), caption);
    QCOMPARE(w.text("GM2"), QString("500"));
    QCOMPARE(list(w, "BackupList")->topLevelItemCount(), 0);
}

// A savegame that the Load refuses (overwritten, say) is what a backup is
// for: its backups are still listed, and one is restored and loaded.
void BackupsPageTest::aSavegameThatNoLongerLoadsIsRestored()
{
    fixtures::TempDir dir;
    const SavegameBuilder builder = SavegameBuilder().title("Im Moor");
    const QString path = uitest::writeSavegame(dir, builder);
    const std::string file = path.toStdString();
    uitest::Window w;
    w.load(path);
    w.typeInto("GM2", "500");
    w.clickSave();
    const Bytes junk(4096, 0x11);
    fixtures::writeFile(file, junk);
    const auto refused = uitest::expectErrorBox();
    w.load(path);
    QVERIFY(refused->shown);
    QVERIFY(!w.find<QPushButton>("Speichern")->isEnabled());

    showBackups(w);
    app::ItemList* backups = list(w, "BackupList");
    QCOMPARE(backups->topLevelItemCount(), 1);
    QVERIFY2(backups->cell(0, 3)->text().startsWith("a savegame that loads; the one there now does not: "),
             qPrintable(backups->cell(0, 3)->text()));
    QCOMPARE(list(w, "EditList")->topLevelItemCount(), 0);
    QCOMPARE(w.find<QLabel>("EditsCaption")->text(), QString("The savegame did not load: no edits."));

    chooseRow(w, backups, 0);
    const auto asked = answerRestoreQuestion(true);
    pressWithKeys(w.find<QPushButton>("Wiederherstellen"));
    QVERIFY(asked->shown);
    QCOMPARE(fixtures::readFile(file), builder.build());
    QCOMPARE(fixtures::readFile(savegame::ownBackupsNewestFirst(file).front().path), junk);
    QVERIFY(w.find<QPushButton>("Speichern")->isEnabled());
    QCOMPARE(w.text("GM2"), QString("288"));
}

void BackupsPageTest::backupsThatDoNotLoadCannotBeChosenForRestore()
{
    fixtures::TempDir dir;
    const QString path = uitest::writeSavegame(dir, SavegameBuilder());
    const std::string file = path.toStdString();
    uitest::Window w;
    w.load(path);
    w.typeInto("GM2", "500");
    w.clickSave();
    showBackups(w);
    app::ItemList* backups = list(w, "BackupList");
    QCOMPARE(backups->topLevelItemCount(), 1);

    // Backups made while the page was not shown are there when it is shown again.
    fixtures::writeFile(savegame::backupName(file, kMade, 2), Bytes{1, 2, 3});
    fixtures::writeFile(savegame::backupName(file, kMade + 60, 3), SavegameBuilder().build());
    w.showPage("Help");
    showBackups(w);
    QCOMPARE(backups->topLevelItemCount(), 3);
    QCOMPARE(accessibleName(backups, 0), backupOf(kMade + 60));
    QCOMPARE(accessibleName(backups, 1), backupOf(kMade));
    QCOMPARE(backups->cell(0, 3)->text(), QString::fromUtf8("Thief GC 500 \u2192 288"));
    QVERIFY2(backups->cell(1, 3)->text().startsWith("does not load: "),
             qPrintable(backups->cell(1, 3)->text()));
    auto* restore = w.find<QPushButton>("Wiederherstellen");
    chooseRow(w, backups, 0);
    QVERIFY(restore->isEnabled());
    chooseRow(w, backups, 1);
    QVERIFY(!restore->isEnabled());
    QCOMPARE(w.find<QLabel>("RestoreChanges")->text(), "It " + backups->cell(1, 3)->text());
}

void BackupsPageTest::editsAreListedAndPutBack()
{
    fixtures::TempDir dir;
    const SavegameBuilder builder;
    const QString path = uitest::writeSavegame(dir, builder);
    uitest::Window w;
    w.load(path);
    const int thief = builder.strengthOf(2);
    w.typeInto("GM1", "5");
    w.typeInto("ST2", QString::number(thief + 2));
    w.click(w.find<QPushButton>("Rasten5"));
    showBackups(w);

    app::ItemList* edits = list(w, "EditList");
    QCOMPARE(column(edits, 0), (QStringList{"Fighter GC", "Thief ST", "Hadro CO", "Rest Hadro, 3 days"}));
    QCOMPARE(column(edits, 1), (QStringList{"131", QString::number(thief), "38", ""}));
    QCOMPARE(column(edits, 2), (QStringList{"5", QString::number(thief + 2), "52", ""}));
    QCOMPARE(column(edits, 3), (QStringList{"", "54 bytes", "", ""}));
    QCOMPARE(accessibleName(edits, 1), QString("Thief ST %1 \u2192 %2").arg(thief).arg(thief + 2));
    QCOMPARE(w.find<QLabel>("EditsCaption")->text(),
             QString("4 edits not saved yet; Save grows the file by 54 bytes:"));

    // A Rest cannot be put back on its own; a field can.
    auto* putBack = w.find<QPushButton>("Zuruecksetzen");
    chooseRow(w, edits, 3);
    QVERIFY(!putBack->isEnabled());
    chooseRow(w, edits, 1);
    pressWithKeys(putBack);
    QCOMPARE(w.text("ST2"), QString::number(thief));
    QCOMPARE(column(edits, 0), (QStringList{"Fighter GC", "Hadro CO", "Rest Hadro, 3 days"}));
    QCOMPARE(w.find<QLabel>("EditsCaption")->text(), QString("3 edits not saved yet:"));

    // The close question names how many would be lost.
    QString informative;
    uitest::whenModal("QMessageBox", [&](QWidget* widget) {
        auto* box = static_cast<QMessageBox*>(widget);
        informative = box->informativeText();
        box->button(QMessageBox::Cancel)->click();
    });
    QVERIFY(!w.editor().close());
    QCOMPARE(informative, QString("Without saving, the 3 edits made since the last Load are lost."));

    // Saved: the Strength put back grows nothing, the rest is written.
    w.clickSave();
    QCOMPARE(fixtures::readFile(path.toStdString()).size(), builder.build().size());
    w.showPage("Help");
    showBackups(w);
    QCOMPARE(edits->topLevelItemCount(), 0);
    QCOMPARE(w.find<QLabel>("EditsCaption")->text(), QString("No edits since the Load."));

    // Every edit put back: nothing to lose, nothing asked.
    w.load(path);
    w.typeInto("GM1", "6");
    showBackups(w);
    chooseRow(w, edits, 0);
    pressWithKeys(putBack);
    bool asked = false;
    uitest::whenModal("QMessageBox", [&](QWidget* widget) {
        asked = true;
        static_cast<QMessageBox*>(widget)->button(QMessageBox::Cancel)->click();
    });
    QVERIFY(w.editor().close());
    QVERIFY(!asked);
}

void BackupsPageTest::everyControlReachedByTabAndNamed()
{
    fixtures::TempDir dir;
    const QString path = uitest::writeSavegame(dir, SavegameBuilder());
    fixtures::writeFile(savegame::backupName(path.toStdString(), kMade, 1), SavegameBuilder().title("Vorher").build());
    uitest::Window w;
    w.load(path);
    w.typeInto("GM1", "5");
    showBackups(w);

    w.click(list(w, "BackupList")->viewport());
    QStringList seen{w.focusName()};
    for (int i = 0; i < 7; ++i) {
        w.pressTab();
        seen << w.focusName();
    }
    QCOMPARE(seen, (QStringList{"BackupList", "Wiederherstellen", "EditList", "Zuruecksetzen", "Laden", "Speichern",
                                "Seiten", "BackupList"}));

    const QList<std::pair<QString, QString>> named{
        {"Sicherungen", "Backups"},
        {"BackupList", "Backups of the savegame, newest first"},
        {"Wiederherstellen", "Restore this backup"},
        {"EditList", "Edits not saved yet"},
        {"Zuruecksetzen", "Put this edit back"},
    };
    for (const auto& [object, name] : named) {
        QWidget* widget = w.find<QWidget>(object);
        QVERIFY2(widget != nullptr, qPrintable(object));
        QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name), name);
        QVERIFY2(!widget->toolTip().isEmpty() || object == "Sicherungen", qPrintable(object));
    }
    // The lists' captions say what they hold and lead to them.
    QCOMPARE(w.find<QLabel>("BackupsCaption")->buddy(), list(w, "BackupList"));
    QCOMPARE(w.find<QLabel>("EditsCaption")->buddy(), list(w, "EditList"));
    // A backup's row is read by when it was made.
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(list(w, "BackupList"));
    bool found = false;
    for (int i = 0; i < tree->childCount(); ++i)
        found = found || tree->child(i)->text(QAccessible::Name).startsWith("Backup of ");
    QVERIFY(found);
}

QTEST_MAIN(BackupsPageTest)
#include "tst_backupspage.moc"
