// The player is told that a save went through, sees which edits are not
// saved, and edits are never dropped unasked by Close or Load.

#include "app/savenote.h"
#include "savegame/backup.h"
#include "tests/app/uitest.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QSet>
#include <QTest>

#include <memory>

using fixtures::SavegameBuilder;

class SavedAndClosedTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void saveIsConfirmedUntilTheNextEditOrLoad_data();
    void saveIsConfirmedUntilTheNextEditOrLoad();
    void closingAsksOnlyForEditsNotSaved_data();
    void closingAsksOnlyForEditsNotSaved();
    void loadAsksBeforeItDropsEdits_data();
    void loadAsksBeforeItDropsEdits();
    void editsAfterASaveWaitForALoad();
    void changeOnDiskIsToldAtOnce_data();
    void changeOnDiskIsToldAtOnce();

private:
    std::unique_ptr<fixtures::TempDir> m_noPrefix;
};

namespace {

const QString kCaption = QStringLiteral("Duskmoor - Im Moor");

// What the question about edits showed, and the button pressed in it.
struct Asked {
    bool shown = false;
    QString text;
    QString informative;
    QStringList buttons;
};

QString buttonText(const QAbstractButton* button)
{
    return button->text().remove(QLatin1Char('&'));
}

// Answers the next question with the button of this caption ("Save",
// "Discard", "Cancel", "Load Again").
std::shared_ptr<Asked> answerQuestion(const QString& answer)
{
    auto asked = std::make_shared<Asked>();
    uitest::whenModal("QMessageBox", [asked, answer](QWidget* widget) {
        auto* box = static_cast<QMessageBox*>(widget);
        asked->shown = true;
        asked->text = box->text();
        asked->informative = box->informativeText();
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            asked->buttons << buttonText(b);
            if (buttonText(b) == answer)
                chosen = b;
        }
        if (chosen == nullptr)
            chosen = box->button(QMessageBox::Cancel);
        chosen->click();
    });
    return asked;
}

// What the player does to the sheet before the question: a field typed into
// and left, typed into and not left, a Rest; "saved," first saves an edit.
void editAsTold(uitest::Window& w, const QString& edit)
{
    QString what = edit;
    if (what.startsWith("saved, ")) {
        w.typeInto("EP1", "77");
        w.pressTab();
        w.clickSave();
        what = what.mid(7);
    }
    if (what == "type") {
        w.typeInto("ST2", "20");
        w.pressTab();
    } else if (what == "type-stay") {
        w.typeInto("ST2", "20");
    } else if (what == "rest") {
        w.typeInto("KA5", "1");
        w.click(w.find<QPushButton>("Rasten5"));
    }
}

} // namespace

void SavedAndClosedTest::initTestCase()
{
    m_noPrefix = std::make_unique<fixtures::TempDir>();
    QLocale::setDefault(QLocale::c());
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void SavedAndClosedTest::init()
{
    qputenv("WINEPREFIX", QByteArray::fromStdString(m_noPrefix->path()));
}

void SavedAndClosedTest::cleanup()
{
    uitest::resetBetweenTests();
}

void SavedAndClosedTest::saveIsConfirmedUntilTheNextEditOrLoad_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("a field typed into") << "type";
    QTest::newRow("Rest") << "rest";
    QTest::newRow("Load") << "load";
}

void SavedAndClosedTest::saveIsConfirmedUntilTheNextEditOrLoad()
{
    QFETCH(QString, then);
    fixtures::TempDir dir;
    const QString path = uitest::writeSavegame(dir, SavegameBuilder().title("Im Moor"));
    uitest::Window w;
    w.load(path);
    QCOMPARE(w.caption(), kCaption);
    auto* note = w.find<app::SaveNote>("SaveNote");
    QVERIFY(note != nullptr);
    QVERIFY(!note->isVisible());

    // An edit marks the caption until it is saved.
    w.typeInto("EP1", "77");
    QCOMPARE(w.caption(), kCaption + "*");
    w.clickSave();
    QCOMPARE(w.caption(), kCaption);
    const auto backups = savegame::listBackups(path.toStdString());
    QCOMPARE(backups.size(), std::size_t{1});
    const QString backup = QFileInfo(QString::fromStdString(backups[0])).fileName();

    // "Saved" and the backup's name, in the bar's place and to a screen
    // reader as a notification.
    QVERIFY(note->isVisible());
    // A name wider than the bar loses its middle; the tooltip has it whole.
    QCOMPARE(note->text(), "Saved\n" + note->shownName());
    const QStringList ends = note->shownName().split(QChar(0x2026));
    QVERIFY2(note->shownName() == backup
                 || (ends.size() == 2 && backup.startsWith(ends[0]) && backup.endsWith(ends[1]) && !ends[0].isEmpty()),
             qPrintable(note->shownName()));
    QVERIFY2(note->toolTip().endsWith(backup), qPrintable(note->toolTip()));
    QVERIFY(note->geometry().width() <= w.find<QProgressBar>("Fortschritt")->width());
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(note);
    QCOMPARE(told->role(), QAccessible::Notification);
    QCOMPARE(told->text(QAccessible::Name), QString("Saved"));
    QVERIFY2(told->text(QAccessible::Description).endsWith(backup), qPrintable(told->text(QAccessible::Description)));
    QCOMPARE(w.editor().size(), QSize(464, 344));

    if (then == "type")
        w.typeInto("GM2", "5");
    else if (then == "rest")
        w.click(w.find<QPushButton>("Rasten5"));
    else
        w.load(path);
    // The sheet takes no edit after a save: the note stays, and a key that
    // would edit tells why; the next Load takes it away.
    QCOMPARE(note->isVisible(), then != "load");
    if (then == "type")
        QVERIFY2(note->text().contains("load it again"), qPrintable(note->text()));
    QCOMPARE(w.caption(), kCaption);
}

void SavedAndClosedTest::closingAsksOnlyForEditsNotSaved_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("answer"); // empty: no question expected
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("fileChanged");

    QTest::newRow("nothing loaded, nothing asked") << "none-unloaded" << "" << true << false;
    QTest::newRow("loaded, no edits") << "none" << "" << true << false;
    QTest::newRow("typed, then saved") << "saved, none" << "" << true << true;
    QTest::newRow("typed: Save") << "type" << "Save" << true << true;
    QTest::newRow("typed: Discard") << "type" << "Discard" << true << false;
    QTest::newRow("typed: Cancel") << "type" << "Cancel" << false << false;
    QTest::newRow("typed, not left: Save") << "type-stay" << "Save" << true << true;
    QTest::newRow("rested: Cancel") << "rest" << "Cancel" << false << false;
    QTest::newRow("rested: Save") << "rest" << "Save" << true << true;
    // After a Save the sheet takes no edits until the next Load.
    QTest::newRow("saved, typed after") << "saved, type" << "" << true << true;
    QTest::newRow("saved, rested after") << "saved, rest" << "" << true << true;
}

void SavedAndClosedTest::closingAsksOnlyForEditsNotSaved()
{
    QFETCH(QString, edit);
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    QFETCH(bool, fileChanged);

    fixtures::TempDir dir;
    const SavegameBuilder builder = SavegameBuilder().title("Im Moor");
    const QString path = uitest::writeSavegame(dir, builder);
    uitest::Window w;
    if (edit != "none-unloaded")
        w.load(path);
    editAsTold(w, edit);
    const bool afterSave = edit.startsWith("saved, ");
    const auto saved = afterSave ? fixtures::readFile(path.toStdString()) : decltype(fixtures::readFile("")){};

    // A question where none is expected is answered with Cancel, and fails.
    const auto asked = answerQuestion(answer.isEmpty() ? QString("Cancel") : answer);
    const bool closed = w.editor().close();

    QCOMPARE(asked->shown, !answer.isEmpty());
    QCOMPARE(closed, closes);
    QCOMPARE(w.editor().isVisible(), !closes);
    if (!answer.isEmpty()) {
        QVERIFY2(asked->text.contains("SAVE1.sav"), qPrintable(asked->text));
        const QStringList expected = afterSave ? QStringList{"Load Again", "Discard", "Cancel"}
                                               : QStringList{"Save", "Discard", "Cancel"};
        QCOMPARE(QSet<QString>(asked->buttons.begin(), asked->buttons.end()),
                 QSet<QString>(expected.begin(), expected.end()));
        if (afterSave)
            QVERIFY2(asked->text.contains("cannot be saved until the savegame is loaded again"),
                     qPrintable(asked->text));
    }
    const bool changed = fixtures::readFile(path.toStdString()) != builder.build();
    QCOMPARE(changed, fileChanged);
    if (edit == "type-stay" && changed)
        QCOMPARE(w.text("ST2"), QString("20")); // what was typed is what was saved
    if (afterSave && answer != "Load Again")
        QVERIFY(fixtures::readFile(path.toStdString()) == saved);

    if (answer == "Load Again") {
        // The savegame as saved, loaded again with the edits made since:
        // Save writes them.
        QVERIFY(w.find<QPushButton>("Speichern")->isEnabled());
        QCOMPARE(w.text("EP1"), QString("77"));
        if (edit.endsWith("type"))
            QCOMPARE(w.text("ST2"), QString("20"));
        else
            QCOMPARE(w.text("KA5"), w.text("KG5")); // rested to the maximum
        QCOMPARE(w.caption(), kCaption + "*");
        w.clickSave();
        uitest::Window again;
        again.load(path);
        QCOMPARE(again.text("EP1"), QString("77"));
        if (edit.endsWith("type"))
            QCOMPARE(again.text("ST2"), QString("20"));
        else
            QCOMPARE(again.text("KA5"), again.text("KG5"));
    }
}

void SavedAndClosedTest::loadAsksBeforeItDropsEdits_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("answer"); // empty: no question expected
    QTest::addColumn<bool>("loads");     // the dialog opens and the other savegame loads
    QTest::addColumn<bool>("fileChanged");

    QTest::newRow("no edits") << "none" << "" << true << false;
    QTest::newRow("typed: Save") << "type" << "Save" << true << true;
    QTest::newRow("typed: Discard") << "type" << "Discard" << true << false;
    QTest::newRow("typed: Cancel") << "type" << "Cancel" << false << false;
    QTest::newRow("rested: Discard") << "rest" << "Discard" << true << false;
    QTest::newRow("saved, typed after") << "saved, type" << "" << true << true;
}

void SavedAndClosedTest::loadAsksBeforeItDropsEdits()
{
    QFETCH(QString, edit);
    QFETCH(QString, answer);
    QFETCH(bool, loads);
    QFETCH(bool, fileChanged);

    fixtures::TempDir dir;
    const SavegameBuilder builder = SavegameBuilder().title("Im Moor");
    const QString path = uitest::writeSavegame(dir, builder);
    const QString other = uitest::writeSavegame(dir, SavegameBuilder().title("Anderswo"), "SAVE2.sav");
    uitest::Window w;
    w.load(path);
    editAsTold(w, edit);

    const auto asked = answerQuestion(answer.isEmpty() ? QString("Cancel") : answer);
    const auto dialog = w.load(other);

    QCOMPARE(asked->shown, !answer.isEmpty());
    if (!answer.isEmpty()) {
        QVERIFY2(asked->text.contains("SAVE1.sav"), qPrintable(asked->text));
        QVERIFY2(asked->text.contains(edit.startsWith("saved, ") ? "loaded again" : "before loading"),
                 qPrintable(asked->text));
    }
    QCOMPARE(dialog->shown, loads);
    QCOMPARE(w.caption(), loads ? QString("Duskmoor - Anderswo")
                                : kCaption + (answer == "Cancel" || answer == "Load Again" ? "*" : ""));
    if (!loads)
        QCOMPARE(w.text("ST2"), QString("20")); // the edit is still there
    QCOMPARE(fixtures::readFile(path.toStdString()) != builder.build(), fileChanged);
}

void SavedAndClosedTest::editsAfterASaveWaitForALoad()
{
    fixtures::TempDir dir;
    const QString path = uitest::writeSavegame(dir, SavegameBuilder().title("Im Moor"));
    uitest::Window w;
    w.load(path);
    w.typeInto("EP1", "77");
    w.pressTab();
    w.clickSave();
    const auto saved = fixtures::readFile(path.toStdString());
    auto* note = w.find<app::SaveNote>("SaveNote");

    // Told at once, by the fields and the Rest buttons themselves.
    QVERIFY(w.field("ST2")->isReadOnly());
    QVERIFY(w.field("TA5")->isReadOnly());
    QVERIFY(!w.find<QPushButton>("Rasten5")->isEnabled());
    QVERIFY(!w.find<QPushButton>("Rasten2")->isEnabled());

    // A key that would edit changes nothing and says why, where Save's
    // result is and to a screen reader.
    const QString before = w.text("ST2");
    w.typeInto("ST2", "20");
    QTest::keyClick(w.field("ST2"), Qt::Key_Backspace);
    QCOMPARE(w.text("ST2"), before);
    QCOMPARE(w.caption(), kCaption);
    QVERIFY(note->isVisible());
    QVERIFY2(note->text().contains("load it again"), qPrintable(note->text()));
    QVERIFY2(note->accessibleName().contains("load it again"), qPrintable(note->accessibleName()));
    QVERIFY2(note->accessibleDescription().contains("SAVE1.sav"), qPrintable(note->accessibleDescription()));

    // A field that is always 0 stays read-only after the next Load; every
    // other takes edits again.
    w.load(path);
    QVERIFY(!w.field("ST2")->isReadOnly());
    QVERIFY(w.field("WA1")->isReadOnly());
    QVERIFY(w.find<QPushButton>("Rasten5")->isEnabled());
    w.typeInto("ST2", "20");
    QCOMPARE(w.text("ST2"), QString("20"));
    QCOMPARE(w.caption(), kCaption + "*");
    QVERIFY(fixtures::readFile(path.toStdString()) == saved);
}

void SavedAndClosedTest::changeOnDiskIsToldAtOnce_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("typeOn"); // a field typed into after the note showed
    QTest::newRow("no edits") << "none" << false;
    QTest::newRow("typed") << "type" << false;
    QTest::newRow("rested") << "rest" << false;
    QTest::newRow("typed, and typed on") << "type" << true;
    QTest::newRow("saved") << "saved, none" << false;
}

void SavedAndClosedTest::changeOnDiskIsToldAtOnce()
{
    QFETCH(QString, edit);
    QFETCH(bool, typeOn);

    fixtures::TempDir dir;
    const QString path = uitest::writeSavegame(dir, SavegameBuilder().title("Im Moor"));
    uitest::Window w;
    w.load(path);
    editAsTold(w, edit);
    auto* note = w.find<app::SaveNote>("SaveNote");

    // The game saves meanwhile: Hadro's constitution is another now.
    const SavegameBuilder game =
        SavegameBuilder().title("Am Nebelpass").stat(5, sheet::StatCode::KA, 11).tail(450);
    game.write(path.toStdString());
    QTRY_VERIFY_WITH_TIMEOUT(note->offersLoadAgain(), 60000);
    QVERIFY2(note->accessibleName().contains("SAVE1.sav") && note->accessibleName().contains("changed on disk"),
             qPrintable(note->accessibleName()));
    QCOMPARE(QAccessible::queryAccessibleInterface(note)->role(), QAccessible::Notification);
    const bool edits = edit == "type" || edit == "rest";
    QCOMPARE(note->accessibleDescription().contains("keeps the edits"), edits);
    QCOMPARE(w.caption(), kCaption + (edits ? "*" : ""));
    if (typeOn) {
        w.typeInto("GM1", "7");
        QVERIFY(note->offersLoadAgain());
    }

    // Load Again: the link in the note's second line.
    QTest::mouseClick(note, Qt::LeftButton, {}, QPoint(note->width() / 2, note->height() * 3 / 4));
    QCOMPARE(w.caption(), QString("Duskmoor - Am Nebelpass") + (edits ? "*" : ""));
    QCOMPARE(w.text("KA5"), edit == "rest" ? w.text("KG5") : QString("11"));
    if (edit == "type")
        QCOMPARE(w.text("ST2"), QString("20"));
    if (typeOn)
        QCOMPARE(w.text("GM1"), QString("7"));
    QVERIFY(!w.field("ST2")->isReadOnly());
    QVERIFY(w.find<QPushButton>("Speichern")->isEnabled());
    if (!edits)
        return;
    // Save writes the edits into the savegame as the game left it.
    w.clickSave();
    uitest::Window again;
    again.load(path);
    QCOMPARE(again.caption(), QString("Duskmoor - Am Nebelpass"));
    if (edit == "type")
        QCOMPARE(again.text("ST2"), QString("20"));
    else
        QCOMPARE(again.text("KA5"), again.text("KG5"));
}

QTEST_MAIN(SavedAndClosedTest)
#include "tst_savedandclosed.moc"
