// The player is told that a save went through, and edits are never dropped
// unasked when the window closes.

#include "savegame/backup.h"
#include "tests/app/uitest.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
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

private:
    std::unique_ptr<fixtures::TempDir> m_noPrefix;
};

namespace {

const QString kCaption = QStringLiteral("Duskmoor - Im Moor");

// What the close question showed, and the button pressed in it.
struct Asked {
    bool shown = false;
    QString text;
    QList<QMessageBox::StandardButton> buttons;
};

std::shared_ptr<Asked> answerCloseQuestion(QMessageBox::StandardButton answer)
{
    auto asked = std::make_shared<Asked>();
    uitest::whenModal("QMessageBox", [asked, answer](QWidget* widget) {
        auto* box = static_cast<QMessageBox*>(widget);
        asked->shown = true;
        asked->text = box->text();
        for (QAbstractButton* b : box->buttons())
            asked->buttons << box->standardButton(b);
        box->button(answer)->click();
    });
    return asked;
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
    QCOMPARE(w.editor().windowTitle(), kCaption);

    w.typeInto("EP1", "77");
    w.clickSave();
    const auto backups = savegame::listBackups(path.toStdString());
    QCOMPARE(backups.size(), std::size_t{1});
    const QString backup = QFileInfo(QString::fromStdString(backups[0])).fileName();
    QCOMPARE(w.editor().windowTitle(), kCaption + " - saved; the file as it was is kept as " + backup);

    if (then == "type")
        w.typeInto("GM2", "5");
    else if (then == "rest")
        w.click(w.find<QPushButton>("Rasten5"));
    else
        w.load(path);
    QCOMPARE(w.editor().windowTitle(), kCaption);
}

void SavedAndClosedTest::closingAsksOnlyForEditsNotSaved_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("saveFirst");
    QTest::addColumn<int>("answer"); // 0: no question expected
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("fileChanged");

    QTest::newRow("nothing loaded, nothing asked") << "none-unloaded" << false << 0 << true << false;
    QTest::newRow("loaded, no edits") << "none" << false << 0 << true << false;
    QTest::newRow("typed, then saved") << "type" << true << 0 << true << true;
    QTest::newRow("typed: Save") << "type" << false << int(QMessageBox::Save) << true << true;
    QTest::newRow("typed: Discard") << "type" << false << int(QMessageBox::Discard) << true << false;
    QTest::newRow("typed: Cancel") << "type" << false << int(QMessageBox::Cancel) << false << false;
    QTest::newRow("typed, not left: Save") << "type-stay" << false << int(QMessageBox::Save) << true << true;
    QTest::newRow("rested: Cancel") << "rest" << false << int(QMessageBox::Cancel) << false << false;
    QTest::newRow("rested: Save") << "rest" << false << int(QMessageBox::Save) << true << true;
}

void SavedAndClosedTest::closingAsksOnlyForEditsNotSaved()
{
    QFETCH(QString, edit);
    QFETCH(bool, saveFirst);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, fileChanged);

    fixtures::TempDir dir;
    const SavegameBuilder builder = SavegameBuilder().title("Im Moor");
    const QString path = uitest::writeSavegame(dir, builder);
    uitest::Window w;
    if (edit != "none-unloaded")
        w.load(path);
    if (edit == "type") {
        w.typeInto("ST2", "20");
        w.pressTab();
    } else if (edit == "type-stay") {
        w.typeInto("ST2", "20");
    } else if (edit == "rest") {
        w.typeInto("KA5", "1");
        w.click(w.find<QPushButton>("Rasten5"));
    }
    if (saveFirst)
        w.clickSave();

    // A question where none is expected is answered with Cancel, and fails.
    const auto asked = answerCloseQuestion(answer != 0 ? static_cast<QMessageBox::StandardButton>(answer)
                                                       : QMessageBox::Cancel);
    const bool closed = w.editor().close();

    QCOMPARE(asked->shown, answer != 0);
    QCOMPARE(closed, closes);
    QCOMPARE(w.editor().isVisible(), !closes);
    if (answer != 0) {
        QVERIFY2(asked->text.contains("SAVE1.sav"), qPrintable(asked->text));
        QCOMPARE(asked->buttons.size(), 3);
        for (auto b : {QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel})
            QVERIFY(asked->buttons.contains(b));
    }
    const bool changed = fixtures::readFile(path.toStdString()) != builder.build();
    QCOMPARE(changed, fileChanged);
    if (edit == "type-stay" && changed)
        QCOMPARE(w.text("ST2"), QString("20")); // what was typed is what was saved
}

QTEST_MAIN(SavedAndClosedTest)
#include "tst_savedandclosed.moc"
