// The sheet's fields as the player meets them in the window: typing, leaving
// by Tab or by a click, the clamp and the return of the focus, Enter, paste.

#include "app/language.h"
#include "tests/app/uitest.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using uitest::Window;

class NumericEditTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void initTestCase();
    void leavingByTab_data();
    void leavingByTab();
    void leavingByClickReturnsTheFocus();
    void enteringSelectsTheWholeText_data();
    void enteringSelectsTheWholeText();
    void buttonPressWhileOutOfRange();
    void pageChangeWhileOutOfRange();
    void typedWithoutTheFocusIsLeftFirst_data();
    void typedWithoutTheFocusIsLeftFirst();
    void enterOnlyBeeps_data();
    void enterOnlyBeeps();
    void pasteIsFiltered_data();
    void pasteIsFiltered();
    void contextMenuPasteIsFiltered();
    void textThatIsNoNumber();
    void loadedValuesOutsideTheLimits();
    void strengthMinimumFromLoad_data();
    void strengthMinimumFromLoad();
    void separatorsFromLocale_data();
    void separatorsFromLocale();

private:
    std::unique_ptr<fixtures::TempDir> m_dir;
};

void NumericEditTest::cleanup()
{
    uitest::resetBetweenTests();
}

void NumericEditTest::initTestCase()
{
    m_dir = std::make_unique<fixtures::TempDir>();
    // The conversion error is asserted in the game's own German text.
    app::useLanguage(base::Language::German);
    // No registry of this machine's Wine may reach the tests, and the decimal
    // separator is the point.
    qputenv("WINEPREFIX", QByteArray::fromStdString(m_dir->path()));
    QLocale::setDefault(QLocale::c());
    // On Windows the open dialog would be the system's, which no test can
    // answer; Qt's own dialog runs the same Load.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void NumericEditTest::leavingByTab_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keys"); // typed over the selected text; \b is Backspace
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("focusReturns");

    QTest::newRow("experience below 0") << "Fighter" << "EP1" << "-5" << "0" << true;
    QTest::newRow("strength above 23") << "Thief" << "ST2" << "30" << "23" << true;
    QTest::newRow("drinks above 20") << "Fighter" << "TR1" << "25" << "20" << true;
    QTest::newRow("emptied days") << "Fighter" << "TA1" << "\b" << "1" << true;
    QTest::newRow("emptied gold") << "Fighter" << "GM1" << "\b" << "0" << false;
    QTest::newRow("untouched attribute below 1") << "Fighter" << "GE1" << "" << "1" << true;
    QTest::newRow("leading zeros") << "Fighter" << "EP1" << "007" << "7" << false;
    QTest::newRow("fraction rounded") << "Fighter" << "KA1" << "12.6" << "13" << false;
    QTest::newRow("second separator dropped") << "Fighter" << "KA1" << "1.2.7" << "1" << false;
    QTest::newRow("typing stops at MaxLength") << "Fighter" << "EP1" << "12345" << "123" << false;
    QTest::newRow("letters dropped") << "Fighter" << "ES1" << "1x9" << "19" << false;
    QTest::newRow("lower-case e is an exponent") << "Fighter" << "KA1" << "1e3" << "1000" << false;
    QTest::newRow("monk's mental power below 0") << "Monk" << "WA3" << "-1" << "0" << true;
    QTest::newRow("read-only mental power") << "Fighter" << "WA1" << "5" << "0" << false;
    QTest::newRow("companion's days 0") << "Others" << "TA5" << "0" << "1" << true;
    QTest::newRow("mage's parry above 20") << "Mage" << "PA4" << "99" << "20" << true;
}

void NumericEditTest::leavingByTab()
{
    QFETCH(QString, page);
    QFETCH(QString, field);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(bool, focusReturns);

    Window w;
    w.showPage(page);
    w.typeInto(field, keys);
    w.pressTab();
    QCOMPARE(w.text(field), shown);
    QCOMPARE(w.focusName() == field, focusReturns);
    if (focusReturns) {
        // The value is within the limits now, so leaving again succeeds.
        w.pressTab();
        QVERIFY(w.focusName() != field);
        QCOMPARE(w.text(field), shown);
    }
}

void NumericEditTest::leavingByClickReturnsTheFocus()
{
    Window w;
    w.showPage("Thief");
    w.typeInto("ST2", "30");
    w.click(w.field("GE2"));
    QCOMPARE(w.text("ST2"), QString("23"));
    QCOMPARE(w.focusName(), QString("ST2"));

    // Entering by mouse selects the whole text, so typing replaces it.
    w.typeInto("GE2", "5");
    QCOMPARE(w.text("GE2"), QString("5"));
    QCOMPARE(w.focusName(), QString("GE2"));
}

void NumericEditTest::enteringSelectsTheWholeText_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Tab") << "Tab";
    QTest::newRow("Shift+Tab") << "Shift+Tab";
    QTest::newRow("click at the left end") << "click left";
    QTest::newRow("click at the right end") << "click right";
    QTest::newRow("focus returned by the clamp") << "clamp";
}

// However GM1 is entered, the next digit typed replaces its whole text.
void NumericEditTest::enteringSelectsTheWholeText()
{
    QFETCH(QString, how);
    Window w;
    w.showPage("Fighter");
    app::NumericEdit* gold = w.field("GM1");
    if (how == "Tab") {
        w.click(w.field("EP1"));
        w.pressTab();
    } else if (how == "Shift+Tab") {
        w.click(w.field("ES1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    } else if (how == "clamp") {
        w.typeInto("GM1", "-42");
        w.pressTab();
    } else {
        const int x = how == "click left" ? 2 : gold->width() - 3;
        QTest::mouseClick(gold, Qt::LeftButton, {}, QPoint(x, gold->height() / 2));
    }
    QCOMPARE(w.focusName(), QString("GM1"));
    QTest::keyClicks(gold, "7");
    QCOMPARE(w.text("GM1"), QString("7"));
}

// A button pressed while a field is out of range: the field is corrected and
// takes the focus back; the button's command runs and sees the corrected value.
void NumericEditTest::buttonPressWhileOutOfRange()
{
    fixtures::TempDir dir;
    const fixtures::SavegameBuilder builder;
    const QString path = uitest::writeSavegame(dir, builder);
    Window w;
    w.load(path);
    w.showPage("Fighter");
    w.typeInto("KG1", "12345");
    QCOMPARE(w.text("KG1"), QString("1234"));
    w.typeInto("TA1", "50");
    w.click(w.find<QPushButton>("Rasten1"));
    QCOMPARE(w.text("TA1"), QString("21"));
    QCOMPARE(w.focusName(), QString("TA1"));
    QCOMPARE(w.text("KA1"), QString("1234"));

    // The rest fields hold 21 days: 2100 = 0x834 twice and 1050 = 0x41A.
    w.clickSave();
    const fixtures::Bytes file = fixtures::readFile(path.toStdString());
    const auto at = static_cast<std::size_t>(builder.positionOf(1)) + 55;
    const fixtures::Bytes rest(file.begin() + static_cast<std::ptrdiff_t>(at),
                               file.begin() + static_cast<std::ptrdiff_t>(at + 6));
    QCOMPARE(rest, (fixtures::Bytes{0x34, 0x08, 0x34, 0x08, 0x1A, 0x04}));
}

// Another page chosen while a field is out of range: the field is corrected
// and the chosen page shows.
void NumericEditTest::pageChangeWhileOutOfRange()
{
    Window w;
    w.showPage("Thief");
    w.typeInto("ST2", "30");
    w.showPage("Monk");
    QCOMPARE(w.currentPage(), QString("Moench"));
    QCOMPARE(w.text("ST2"), QString("23"));
}

void NumericEditTest::typedWithoutTheFocusIsLeftFirst_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shown"); // after the command
    QTest::newRow("Save") << "Save" << "ST2" << "23";
    QTest::newRow("Rest") << "Rest" << "TA2" << "21";
    QTest::newRow("page change") << "Monk" << "ST2" << "23";
    QTest::newRow("cancelled Load") << "Load" << "ST2" << "23";
}

// A field can take keys that reach it without the focus ever having entered
// it (the window system and Qt disagreeing about the active window). Such a
// typed value is left, and so clamped, before any command reads the sheet.
void NumericEditTest::typedWithoutTheFocusIsLeftFirst()
{
    QFETCH(QString, command);
    QFETCH(QString, field);
    QFETCH(QString, shown);
    fixtures::TempDir dir;
    const fixtures::SavegameBuilder builder = fixtures::SavegameBuilder().strength(2, 11);
    const QString path = uitest::writeSavegame(dir, builder);
    const std::size_t before = fixtures::readFile(path.toStdString()).size();
    Window w;
    w.load(path);
    w.showPage("Thief");
    w.click(w.field("EP2"));
    app::NumericEdit* edit = w.field(field);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "50");
    QCOMPARE(w.text(field), QString("50"));
    QCOMPARE(w.focusName(), QString("EP2"));

    if (command == "Save")
        w.clickSave();
    else if (command == "Rest")
        w.click(w.find<QPushButton>("Rasten2"));
    else if (command == "Load") {
        // Load asks about the typed edit first, once the field was left;
        // Cancel keeps it.
        uitest::whenModal("QMessageBox", [](QWidget* box) {
            static_cast<QMessageBox*>(box)->button(QMessageBox::Cancel)->click();
        });
        w.load(QString());
    } else
        w.showPage(command);
    QCOMPARE(w.text(field), shown);
    if (command == "Save")
        QCOMPARE(fixtures::readFile(path.toStdString()).size(), before + 12 * 27);
    if (command == "Rest") {
        // 21 days rested: 2100 = 0x834 twice and 1050 = 0x41A.
        w.clickSave();
        const fixtures::Bytes file = fixtures::readFile(path.toStdString());
        const auto at = static_cast<std::size_t>(builder.positionOf(2)) + 55;
        const fixtures::Bytes rest(file.begin() + static_cast<std::ptrdiff_t>(at),
                                   file.begin() + static_cast<std::ptrdiff_t>(at + 6));
        QCOMPARE(rest, (fixtures::Bytes{0x34, 0x08, 0x34, 0x08, 0x1A, 0x04}));
    }
}

void NumericEditTest::enterOnlyBeeps_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("editable") << "EP1";
    QTest::newRow("read-only") << "WA1";
}

void NumericEditTest::enterOnlyBeeps()
{
    QFETCH(QString, field);
    Window w;
    w.showPage("Fighter");
    w.typeInto(field, "9");
    const QString before = w.text(field);
    QSignalSpy beeps(w.field(field), &app::NumericEdit::beeped);
    QTest::keyClick(w.field(field), Qt::Key_Return);
    QTest::keyClick(w.field(field), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(beeps.count(), 2);
    QCOMPARE(w.text(field), before);
    QCOMPARE(w.focusName(), field);
}

void NumericEditTest::pasteIsFiltered_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("pasted");

    QTest::newRow("letters between digits") << "EP1" << "1a2b3" << "123";
    QTest::newRow("longer than MaxLength") << "EP1" << "98765" << "987";
    QTest::newRow("blanks and a line break") << "ES1" << " 4 2\n" << "42";
    QTest::newRow("into a read-only field") << "WA1" << "7" << "0";
}

void NumericEditTest::pasteIsFiltered()
{
    QFETCH(QString, field);
    QFETCH(QString, clipboard);
    QFETCH(QString, pasted);

    Window w;
    w.showPage("Fighter");
    QApplication::clipboard()->setText(clipboard);
    w.click(w.field(field));
    QTest::keyClick(w.field(field), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.text(field), pasted);
}

void NumericEditTest::contextMenuPasteIsFiltered()
{
    Window w;
    w.showPage("Fighter");
    app::NumericEdit* edit = w.field("EP1");
    QApplication::clipboard()->setText("4x5y6z7");
    w.click(edit);

    bool menuSeen = false;
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [&menuSeen, timer] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        timer->stop();
        for (QAction* action : menu->actions()) {
            // Qt's own text, in the language in use.
            if (action->text().startsWith(QLineEdit::tr("&Paste"))) {
                menuSeen = true;
                menu->setActiveAction(action);
            }
        }
        QTest::keyClick(menu, menuSeen ? Qt::Key_Return : Qt::Key_Escape);
    });
    timer->start(10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, edit->rect().center(), edit->mapToGlobal(edit->rect().center()));
    QApplication::sendEvent(edit, &event);
    delete timer;

    QVERIFY(menuSeen);
    QCOMPARE(w.text("EP1"), QString("456"));
}

// A text that is no number cannot be read: leaving the field shows the error,
// and the field keeps its text as typed.
void NumericEditTest::textThatIsNoNumber()
{
    Window w;
    w.showPage("Fighter");
    w.typeInto("EP1", "E");
    const auto box = uitest::expectErrorBox();
    w.pressTab();
    QVERIFY(box->shown);
    QVERIFY(w.activate());
    QCOMPARE(box->text, QString("'E' ist kein gültiger Gleitkommawert."));
    QCOMPARE(w.text("EP1"), QString("E"));
    QCOMPARE(w.focusName(), QString("GM1"));
    // The field the focus went on to is entered as any other: its whole
    // text is selected, so what is typed replaces it.
    QVERIFY(w.field("GM1")->hasSelectedText());
    QTest::keyClicks(w.field("GM1"), "7");
    QCOMPARE(w.text("GM1"), QString("7"));
}

// Values the program sets are not corrected until the player enters and
// leaves the field.
void NumericEditTest::loadedValuesOutsideTheLimits()
{
    using sheet::StatCode;
    fixtures::TempDir dir;
    Window w;
    // Loaded as they are, after a warning that names them.
    const auto warned = uitest::expectErrorBox();
    w.load(uitest::writeSavegame(
        dir, fixtures::SavegameBuilder().stat(1, StatCode::EP, 1500).stat(1, StatCode::WA, 200).strength(3, 25)));
    QVERIFY(warned->shown);
    QVERIFY2(warned->text.contains(
                 "\nFighter: EP 1500, das Spiel erlaubt höchstens 999\nMonk: ST 25, das Spiel erlaubt höchstens 23\n"),
             qPrintable(warned->text));
    QCOMPARE(w.text("EP1"), QString("1500"));
    QCOMPARE(w.text("WA1"), QString("200"));
    QCOMPARE(w.text("ST3"), QString("25"));
    QCOMPARE(w.field("ST3")->minValue(), 1.0L);

    w.showPage("Fighter");
    w.click(w.field("EP1"));
    w.pressTab();
    QCOMPARE(w.text("EP1"), QString("999"));
    w.click(w.field("WA1"));
    w.pressTab();
    QCOMPARE(w.text("WA1"), QString("200"));
    QCOMPARE(w.focusName(), QString("WG1"));

    w.showPage("Monk");
    w.click(w.field("ST3"));
    w.pressTab();
    QCOMPARE(w.text("ST3"), QString("23"));
}

void NumericEditTest::strengthMinimumFromLoad_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("below the loaded Strength") << "12" << "15";
    QTest::newRow("one below") << "14" << "15";
    QTest::newRow("the loaded Strength") << "15" << "15";
    QTest::newRow("above it") << "20" << "20";
}

void NumericEditTest::strengthMinimumFromLoad()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    fixtures::TempDir dir;
    Window w;
    w.load(uitest::writeSavegame(dir, fixtures::SavegameBuilder().strength(3, 15)));
    w.showPage("Monk");
    w.typeInto("ST3", typed);
    w.pressTab();
    QCOMPARE(w.text("ST3"), shown);
}

void NumericEditTest::separatorsFromLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<char>("decimal");
    QTest::addColumn<char>("thousands");
    QTest::newRow("C") << QLocale::c() << '.' << ',';
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << ',' << '.';
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << '.' << ',';
    // A separator that is no single ASCII character never occurs in a field.
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << ',' << '\0';
}

void NumericEditTest::separatorsFromLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(char, decimal);
    QFETCH(char, thousands);
    const sheet::NumberFormat format = app::NumericEdit::formatOf(locale);
    QCOMPARE(format.decimalSeparator, decimal);
    QCOMPARE(format.thousandsSeparator, thousands);
}

QTEST_MAIN(NumericEditTest)
#include "tst_numericedit.moc"
