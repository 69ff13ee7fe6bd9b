// The editor window: its controls, pages and focus order, and the Load, Save
// and Rest commands on savegames written by the builder.

#include "app/commandline.h"
#include "app/damagewarning.h"
#include "app/errorbox.h"
#include "app/language.h"
#include "duskmoor/version.h"
#include "app/pictures.h"
#include "app/savefolders.h"
#include "app/savenote.h"
#include "platform/paths.h"
#include "sheet/fieldtable.h"
#include "sheet/numbertext.h"
#include "tests/app/uitest.h"
#include "tests/fixtures/demo.h"
#include "tests/fixtures/session.h"
#include "tests/fixtures/wineprefix.h"
#include "tests/fixtures/process.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextBlock>
#include <QTreeView>
#include <QTextLayout>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#ifdef _WIN32
#include "platform/win32.h"
#else
#include <sys/resource.h>
#endif

using fixtures::Bytes;
using fixtures::SavegameBuilder;
using sheet::StatCode;
using uitest::Window;
#ifdef Q_OS_WIN
using uitest::GameKey;
#endif

namespace fs = std::filesystem;

// Drives an editor window from outside, by clicks, keys, drops and start paths, and checks what
// shows in its controls and what ends up in the savegame's bytes. Tests that need a file write one
// into a temporary folder, load it through the window and read it back from disk. Boxes and
// dialogs are modal, so their answer is armed before the step that opens them. Qt Test calls
// initTestCase() once, then init() and cleanup() around each test and data row. The tests share
// the process, so language, environment, current folder and file size limit must be put back for
// the next one.
class EditorWindowTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void initTestCase();
    void init();
    void startState();
    void windowFrameAndFonts();
    // A slot whose name ends in _data is not a test of its own: Qt Test calls it first to fill a
    // table, then runs the slot of the same name once for each row, with init() and cleanup()
    // around each run.
    void controls_data();
    void controls();
    void everyFieldInItsPlace();
    void helpText();
    void helpPageAgreesWithTheTable();
    void helpLettersKeepTheirSpacing();
    void tabOrder_data();
    void tabOrder();
    void loadThroughTheDialog();
    void pageOfThePlayer_data();
    void pageOfThePlayer();
    void captionFromTheTitle_data();
    void captionFromTheTitle();
    void cancelledLoadChangesNothing();
    void pathGivenAtStart();
    void pathGivenAtStartThatIsNotUtf8();
    void commandLine_data();
    void commandLine();
    void commandLineToAFullDisk();
    void dropASavegame();
    void dropsThatLoadNothing_data();
    void dropsThatLoadNothing();
    void clampedStrengthTellsHowToGetItBack();
    void secondLoadOfTheSameDialogTakesTheNewFile();
    void saveGrowsTheFile();
    void restThenSave();
    void restNeverEnablesSave();
    void loadFailingPartWayDisablesSave();
    void damagedSavegameLoadsWithAWarning();
    void damageWarningKeepsTheRestForItsDetails();
    void speaksThePlayersLanguage_data();
    void speaksThePlayersLanguage();
    void loadOfAMissingFileChangesNothing();
    void saveErrorsKeepSaveForARetry_data();
    void saveErrorsKeepSaveForARetry();
    void demoSavegame();
    void dialogStartsInTheSavegameFolder();
    void registryValueThatIsNotText_data();
    void registryValueThatIsNotText();
    void groundOfTheGroupPicture();
    void picturesDecodedWhenTheirPageShows();
    void keysForTheCommands();
    void keysTurnThePages_data();
    void keysTurnThePages();
    void restTellsWhatItChanged();
    void backupsShowTheirTimeWhole();
    void focusStaysWhereARestoreStarted();
    void settingsWrittenOnlyWhenChanged();

private:
    // Made once and kept until the test object goes, because init() hands out its path before
    // every test. A folder made per test would leave WINEPREFIX pointing at a directory already
    // removed.
    std::unique_ptr<fixtures::TempDir> m_noPrefix;
};

// Qt Test calls this after a failed test too. A failing QVERIFY returns from the test at once, so
// tidying that must happen whatever the outcome belongs here and not at the end of a test.
void EditorWindowTest::cleanup()
{
    uitest::resetBetweenTests();
}

namespace {

// A statistic by its stem: Windows' headers take IN for a macro.
sheet::StatCode statByStem(std::string_view stem)
{
    // Searches the table by the codeName of its entries through a projection, then takes the code
    // of the entry found. The stem must be one that the table holds: the result is dereferenced
    // without a comparison with the table's end.
    return std::ranges::find(sheet::statTable(), stem, &sheet::StatDef::codeName)->code;
}

// Asks the widget for its text by the kind of widget it is, and takes the first kind that fits. A
// tab widget, a progress bar or a plain text box is none of these and gives a null string, which
// compares equal to the "" in the rows of controls_data().
QString captionOf(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* box = qobject_cast<QGroupBox*>(widget))
        return box->title();
    // The number fields come in here: the row for TA2 expects "3", the digits the field shows, and
    // not a caption printed beside it.
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    return {};
}

// Turns a spy on a signal with an int argument into the plain list of the values it carried, in
// order, so that a whole run of the bar can be compared in one go with kLoadSteps or kSaveSteps.
QList<int> values(const QSignalSpy& spy)
{
    QList<int> list;
    // Each record of the spy is the argument list of one emission; the value is its first entry.
    for (const QList<QVariant>& call : spy)
        list << call.at(0).toInt();
    return list;
}

// The bar during a complete load (14 steps) and a complete save (13 steps):
// the step past 12 starts it over at 0; at the end it is set to 12 and to 0.
const QList<int> kLoadSteps{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 1, 12, 0};
// One entry shorter than kLoadSteps. Steps 1 to 12 fill the bar, the 13th starts it over at 0, and
// the end sets 12 and then 0. A load has a 14th step, which adds the 1 before the closing 12.
// QProgressBar signals only a value that differs from the one before, so a 0 set twice in a row
// would show once.
const QList<int> kSaveSteps{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 12, 0};

// Copies count bytes starting at from. Both ends must lie inside the bytes, as the iterators are
// moved without a check; the callers take from out of the builder's record positions plus a small
// offset.
Bytes slice(const Bytes& bytes, std::int64_t from, std::size_t count)
{
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(from);
    return Bytes(begin, begin + static_cast<std::ptrdiff_t>(count));
}

} // namespace

// Runs once, before the first test. What is set here holds for the whole process, so a test that
// needs something else has to put it back, as speaksThePlayersLanguage() does with the language.
void EditorWindowTest::initTestCase()
{
    // A Wine prefix without a registry file: no key, whatever this machine has.
    m_noPrefix = std::make_unique<fixtures::TempDir>();
    // Objects made as plain QLocale() then follow the C locale and not the region set on this
    // machine, so that expected texts are the same everywhere.
    QLocale::setDefault(QLocale::c());
    // The game's own German texts are asserted below; a test that looks at
    // English says so.
    app::useLanguage(base::Language::German);
    // On Windows the open dialog would be the system's, which no test can
    // answer; Qt's own dialog runs the same Load.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

// Set anew before every test and row, because dialogStartsInTheSavegameFolder() and
// registryValueThatIsNotText() point WINEPREFIX at folders of their own, which are gone when they
// end.
void EditorWindowTest::init()
{
    qputenv("WINEPREFIX", QByteArray::fromStdString(m_noPrefix->path()));
}

// Looks at a window with nothing loaded: Save is off, Load is on, the Help page is in front and
// the bar stands at 0. The second half opens the file dialog once and checks that it leaves
// nothing behind.
void EditorWindowTest::startState()
{
    Window w;
    QCOMPARE(w.editor().objectName(), QString("Editor"));
    QCOMPARE(w.caption(), QString("Duskmoor - CharacterEditor"));
    QCOMPARE(w.currentPage(), QString("Hilfe"));
    QVERIFY(!w.find<QPushButton>("Speichern")->isEnabled());
    QVERIFY(w.find<QPushButton>("Laden")->isEnabled());
    auto* bar = w.find<QProgressBar>("Fortschritt");
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 12);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->focusPolicy(), Qt::NoFocus);

    // Pages have two names. The object name is what currentPage() answers, such as "Moench", and
    // the tab's text is what a player reads, such as "Monk". Both lists are compared in tab order,
    // so a page moved or renamed on one side only fails here.
    auto* pages = w.find<QTabWidget>("Seiten");
    QStringList names, captions;
    for (int i = 0; i < pages->count(); ++i) {
        names << pages->widget(i)->objectName();
        captions << pages->tabText(i);
    }
    QCOMPARE(names, (QStringList{"Abenteurer", "Dieb", "Moench", "Zauberkundige", "Andere", "Hilfe"}));
    QCOMPARE(captions, (QStringList{"Fighter", "Thief", "Monk", "Mage", "Others", "Help"}));

    // The open dialog is made by each Load and gone after it, with nothing
    // of it left open.
    QVERIFY(w.find<QFileDialog>("Datei") == nullptr);
    // Starts as a mode other than the AnyFile expected below, and the name starts empty: if the
    // handler did not run, the comparisons fail instead of passing on leftovers.
    QFileDialog::FileMode mode = QFileDialog::Directory;
    QString name;
    // Armed before the click, since the lines right after the click already compare what the
    // handler saw. The mode and name are copied out while the dialog is open, as it does not
    // outlive the Load.
    uitest::whenModal("QFileDialog", [&](QWidget* widget) {
        auto* dialog = static_cast<QFileDialog*>(widget);
        mode = dialog->fileMode();
        name = dialog->objectName();
        dialog->reject();
    });
    w.click(w.find<QPushButton>("Laden"));
    QCOMPARE(name, QString("Datei"));
    QCOMPARE(mode, QFileDialog::AnyFile);
    // Waits while events are processed instead of looking once, because a dialog deleted through
    // the event loop can still be a child of the window when the click returns.
    QVERIFY(QTest::qWaitFor([&w] { return w.editor().findChildren<QFileDialog*>().isEmpty(); }));
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    QVERIFY(w.activate());
}

// The minimum and the maximum size are the same 464 by 344, which is what keeps the window from
// being resized; the missing maximize button goes with it. Fonts are checked in pixels, so the
// result does not hang on the screen's resolution.
void EditorWindowTest::windowFrameAndFonts()
{
    Window w;
    app::TEditor& editor = w.editor();
    QCOMPARE(editor.size(), QSize(464, 344));
    QCOMPARE(editor.minimumSize(), QSize(464, 344));
    QCOMPARE(editor.maximumSize(), QSize(464, 344));
    const Qt::WindowFlags flags = editor.windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);

    QCOMPARE(editor.font().pixelSize(), 11);
    // The pictures are QLabels as well, named PicA or Image1, so the name's start picks out the
    // printed labels that have the larger 16 pixel font.
    for (QLabel* label : editor.findChildren<QLabel*>()) {
        if (label->objectName().startsWith("Label"))
            QCOMPARE(label->font().pixelSize(), 16);
    }
    for (const char* name : {"Laden", "EP1", "Werte"})
        QCOMPARE(w.find<QWidget>(name)->font().pixelSize(), 11);
    // The help text's rule fits on its line: in a wide font, at a smaller size.
    const int helpPixels = w.find<QWidget>("HilfeText")->font().pixelSize();
    // A range and not one size: 11 is the window's own size, and the help text may go down to 9
    // where the installed font is too wide for the 67 character rule.
    QVERIFY2(helpPixels >= 9 && helpPixels <= 11, qPrintable(QString::number(helpPixels)));
}

// One row for each control looked at: its object name, its exact class, its parent's object name,
// its place and its caption. The place is relative to the parent, not to the window: Label65 at
// (88, 16) lies in the box Werte, which itself starts at (176, 0) on its page, so on the page the
// label is at (264, 16).
void EditorWindowTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");

    // The tab widget and the two buttons and bar below it are children of the window itself. The
    // tabs end at y 297 and the buttons start at 304, which leaves a gap of 7 pixels.
    QTest::newRow("Seiten") << "Seiten" << "QTabWidget" << "Editor" << QRect(8, 0, 449, 297) << "";
    QTest::newRow("Laden") << "Laden" << "QPushButton" << "Editor" << QRect(20, 304, 110, 33) << "Load";
    QTest::newRow("Speichern") << "Speichern" << "QPushButton" << "Editor" << QRect(144, 304, 110, 33) << "Save";
    QTest::newRow("Fortschritt") << "Fortschritt" << "QProgressBar" << "Editor" << QRect(270, 304, 177, 33) << "";
    QTest::newRow("PicA") << "PicA" << "QLabel" << "Abenteurer" << QRect(8, 16, 159, 239) << "";
    QTest::newRow("PicZ") << "PicZ" << "QLabel" << "Zauberkundige" << QRect(8, 16, 159, 239) << "";
    // This box has no title, so the empty caption is a check as well: text given to it would fail
    // the row.
    QTest::newRow("Werte") << "Werte" << "QGroupBox" << "Abenteurer" << QRect(176, 0, 257, 73) << "";
    QTest::newRow("GroupBox4") << "GroupBox4" << "QGroupBox" << "Dieb" << QRect(176, 80, 121, 129)
                               << "Physical Attributes";
    QTest::newRow("GroupBox8") << "GroupBox8" << "QGroupBox" << "Moench" << QRect(312, 80, 121, 129)
                               << "Mental Attributes";
    QTest::newRow("GroupBox12") << "GroupBox12" << "QGroupBox" << "Zauberkundige" << QRect(176, 216, 257, 49)
                                << "Fighting";
    QTest::newRow("Label65") << "Label65" << "QLabel" << "Werte" << QRect(88, 16, 26, 20) << "FO:";
    QTest::newRow("Label74") << "Label74" << "QLabel" << "GroupBox1" << QRect(168, 16, 44, 20) << "Days: ";
    QTest::newRow("Label27") << "Label27" << "QLabel" << "GroupBox4" << QRect(73, 96, 4, 20) << "/";
    QTest::newRow("Label52") << "Label52" << "QLabel" << "GroupBox9" << QRect(76, 96, 4, 20) << "/";
    QTest::newRow("Label45") << "Label45" << "QLabel" << "GroupBox8" << QRect(8, 72, 24, 20) << "WI:";
    QTest::newRow("Label63") << "Label63" << "QLabel" << "GroupBox12" << QRect(80, 16, 24, 20) << "X 5";
    QTest::newRow("Label62") << "Label62" << "QLabel" << "GroupBox12" << QRect(144, 16, 25, 20) << "PA:";
    // The class is the one the meta-object names, with its namespace. A field made as a plain
    // QLineEdit would look alike but fail here.
    QTest::newRow("EP4") << "EP4" << "app::NumericEdit" << "GroupBox3" << QRect(40, 16, 33, 21) << "0";
    // The days start at 3 before anything is loaded, while the fields EP4, WI3 and KA6 start at 0.
    QTest::newRow("TA2") << "TA2" << "app::NumericEdit" << "GroupBox1" << QRect(216, 16, 33, 21) << "3";
    QTest::newRow("WI3") << "WI3" << "app::NumericEdit" << "GroupBox5" << QRect(40, 72, 33, 21) << "0";
    QTest::newRow("Rasten4") << "Rasten4" << "QPushButton" << "GroupBox3" << QRect(168, 40, 81, 21) << "Rest";
    QTest::newRow("Image1") << "Image1" << "QLabel" << "Andere" << QRect(152, 8, 241, 249) << "";
    QTest::newRow("GroupBox13") << "GroupBox13" << "QGroupBox" << "Andere" << QRect(8, 8, 97, 120) << "Hadro";
    QTest::newRow("GroupBox14") << "GroupBox14" << "QGroupBox" << "Andere" << QRect(8, 136, 97, 120) << "Venka";
    QTest::newRow("Label79") << "Label79" << "QLabel" << "GroupBox13" << QRect(8, 18, 27, 20) << "CO:";
    QTest::newRow("Label82") << "Label82" << "QLabel" << "GroupBox14" << QRect(48, 40, 4, 20) << "/";
    QTest::newRow("Label78") << "Label78" << "QLabel" << "GroupBox14" << QRect(8, 68, 44, 20) << "Days: ";
    QTest::newRow("KA6") << "KA6" << "app::NumericEdit" << "GroupBox14" << QRect(8, 40, 33, 21) << "0";
    QTest::newRow("TA5") << "TA5" << "app::NumericEdit" << "GroupBox13" << QRect(56, 68, 33, 21) << "3";
    QTest::newRow("Rasten5") << "Rasten5" << "QPushButton" << "GroupBox13" << QRect(8, 92, 81, 21) << "Rest";
    QTest::newRow("HilfeText") << "HilfeText" << "QPlainTextEdit" << "Hilfe" << QRect(8, 8, 425, 249) << "";
}

// Takes one row and compares the live widget with it. The existence check comes first, as the
// lines after it dereference the pointer; the class is compared before the place, so a wrong kind
// of control is told as that.
void EditorWindowTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    QFETCH(QString, caption);

    Window w;
    auto* widget = w.find<QWidget>(name);
    QVERIFY(widget != nullptr);
    QCOMPARE(QString(widget->metaObject()->className()), className);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->geometry(), place);
    QCOMPARE(captionOf(widget), caption);
}

// Walks the whole field table and checks that table and window agree on each entry: that a field
// of that name exists, that it lies on its character's page, and that it starts with the table's
// value, alignment and read-only state.
void EditorWindowTest::everyFieldInItsPlace()
{
    Window w;
    // Indexed by slot - 1, as slots count from 1. Slots 5 and 6 share the last page, so "Andere"
    // stands twice; without the second entry slot 6 would read past the array.
    const char* const pages[] = {"Abenteurer", "Dieb", "Moench", "Zauberkundige", "Andere", "Andere"};
    const auto& table = sheet::fieldTable();
    for (int i = 0; i < sheet::kFieldCount; ++i) {
        const sheet::FieldDef& def = table[static_cast<std::size_t>(i)];
        // The name is given as pointer and length, so the string is built from both and does not
        // rely on a closing zero.
        const QString name = QString::fromLatin1(def.name.data(), static_cast<qsizetype>(def.name.size()));
        app::NumericEdit* edit = w.field(name);
        QVERIFY2(edit != nullptr, qPrintable(name));
        // The sheet's index and the object name must lead to the same widget. Otherwise code that
        // goes by index and code that goes by name would work on different fields.
        QCOMPARE(w.editor().sheet().edit(i), edit);
        QVERIFY(w.find<QWidget>(pages[def.slot - 1])->isAncestorOf(edit));
        // Only the horizontal part is compared; the mask drops the vertical flag that the
        // alignment may carry along.
        QCOMPARE(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(edit->isReadOnly(), def.readOnly);
        QCOMPARE(edit->text(), QString::fromStdString(sheet::renderNumber(def.initialValue)));
    }
}

// The help page's limits and meanings are the table's: a limit changed in
// one and not in the other fails here.
void EditorWindowTest::helpPageAgreesWithTheTable()
{
    using sheet::StatCode;
    // A fresh window is enough, as the help text and the table do not depend on a savegame. The
    // text is cut into lines, and the two loops below read the limits and the meanings out of
    // them.
    Window w;
    const QStringList lines = w.find<QPlainTextEdit>("HilfeText")->toPlainText().split('\n');
    // Each limit line of the page, and the statistics it speaks of.
    const std::vector<std::pair<QString, std::vector<StatCode>>> limits = {
        {"EP", {StatCode::EP}},
        {"GC", {StatCode::GM}},
        {"FO", {StatCode::ES}},
        {"DR", {StatCode::TR}},
        {"Days", {StatCode::TA}},
        {"CO & MP", {StatCode::KA, StatCode::KG, StatCode::WA, StatCode::WG}},
        {"Physical & Mental Attributes",
         {StatCode::GE, StatCode::ST, StatCode::WI, statByStem("IN"), StatCode::AU, StatCode::WE}},
        {"AT & PA", {StatCode::AT, StatCode::PA}},
    };
    // A line of the page can speak for several statistics. "CO & MP: 9999" is compared with the
    // limits of four of them, so one of the four changed alone in the table is found.
    for (const auto& limit : limits) {
        // Not a structured binding: clang 14 lets no lambda capture one.
        const QString& caption = limit.first;
        const std::vector<StatCode>& codes = limit.second;
        // The colon and blank belong to what is looked for: "EP: " finds the limit line "EP: 999"
        // and passes over "EP - Experience Points", which starts with the same letters.
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [&](const QString& l) { return l.startsWith(caption + ": "); });
        QVERIFY2(line != lines.end(), qPrintable(caption));
        // Skips the caption with its colon and blank, then keeps the text up to the next blank.
        // For "Days: 21 (Use the ..." that drops 6 characters and leaves "21", without the remark
        // in brackets.
        const QString said = line->mid(caption.size() + 2).section(' ', 0, 0);
        for (StatCode code : codes)
            QCOMPARE(said, QString::fromStdString(sheet::renderNumber(sheet::statDef(code).limits.maxValue)));
    }
    // Each "CODE - Meaning" line names a label of the window and what the
    // table says it means.
    int meanings = 0;
    for (const QString& line : lines) {
        // Two capitals, a blank that may be missing, a dash, a blank, then the meaning. The
        // optional blank lets "CH- Charisma" match, and the lazy group followed by " *$" leaves
        // the trailing blanks of "EP - Experience Points  " out of the meaning. Limit lines such
        // as "EP: 999" have no dash there and are passed over.
        const QRegularExpressionMatch m = QRegularExpression("^([A-Z]{2}) ?- (.+?) *$").match(line);
        if (!m.hasMatch())
            continue;
        ++meanings;
        // The table's captions carry the colon that the labels show, so it is added to the two
        // letters before comparing: "GC" is looked up as "GC:".
        const auto def = std::ranges::find_if(sheet::statTable(), [&](const sheet::StatDef& d) {
            return QString::fromUtf8(d.caption.data(), static_cast<qsizetype>(d.caption.size())) == m.captured(1) + ":";
        });
        QVERIFY2(def != sheet::statTable().end(), qPrintable(line));
        const QString meaning = QString::fromUtf8(def->meaning.data(), static_cast<qsizetype>(def->meaning.size()));
        // Compares only the last word of the table's meaning, whatever its case. A meaning of
        // "Gold Coins" would be looked for as "Coins", so the page may word the rest in its own
        // way.
        QVERIFY2(m.captured(2).contains(meaning.section(' ', -1), Qt::CaseInsensitive), qPrintable(line + " / " + meaning));
    }
    // Counts the lines that matched, from EP to PA. Without it a page whose lines no longer fit
    // the pattern would skip the whole loop and pass.
    QCOMPARE(meanings, 14);
}

// Compares the page line by line with a full copy, then checks how it is shown: scroll bars,
// wrapping, width, and that it cannot be typed into. Trailing blanks are part of the copy, as in
// the line of 19 blanks.
void EditorWindowTest::helpText()
{
    Window w;
    auto* help = w.find<QPlainTextEdit>("HilfeText");
    const QString rule(67, '=');
    // Lines 4 and 5 hold addresses of our own after their captions.
    const QStringList expected{
        QString(42, ' ') + "Duskmoor - Character Editor V 1.62",
        rule,
        "",
        "Homepage: ",
        "Contact: ",
        "",
        rule,
        "I TAKE NO RESPONSIBILITY WHATSOEVER FOR DATA LOSS.",
        rule,
        "",
        "Put the editor in any directory. DON'T EDIT CHARACTERS WHICH ARE NOT IN",
        "YOUR PARTY!",
        "",
        "LIMITS:",
        "EP: 999",
        "GC: 999",
        "FO: 20",
        "DR: 20",
        "Days: 21 (Use the 'Rest'-Button to have the char rested for so many days)",
        "CO & MP: 9999",
        "Physical & Mental Attributes: 23",
        "AT & PA: 20 (It's multiplied by 5 in the game)",
        "",
        "Have fun!!",
        "",
        "",
        QString(19, ' '),
        rule,
        "EP - Experience Points  ",
        "GC - Gold Coins",
        "FO - Amount of Food",
        "DR - Number of Drinks",
        "DE - Dexterity",
        "ST - Strength",
        "PR - Physical Resistance",
        "CO - Constitution",
        "IN - Intelligence",
        "CH- Charisma",
        "WI - Wisdom",
        "MP - Mental Power",
        "AT - Attack",
        "PA - Parry",
        rule,
        "",
    };
    const QStringList lines = help->toPlainText().split('\n');
    // The number of lines is compared first, so that expected[i] in the loop below stays inside
    // the list.
    QCOMPARE(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString where = QString("line %1").arg(i + 1);
        if (i == 3 || i == 4)
            QVERIFY2(lines[i].startsWith(expected[i]) && lines[i].size() > expected[i].size(), qPrintable(where));
        else
            QVERIFY2(lines[i] == expected[i], qPrintable(where + ": " + lines[i]));
    }
    QCOMPARE(help->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(help->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(help->lineWrapMode(), QPlainTextEdit::WidgetWidth);

    // Long lines wrap at the box's width, between words only: a rule stays
    // one line. No line is wider than the box shows, so nothing is out of
    // reach.
    w.showPage("Help");
    // The width checks need the layout of each block. This class of layout works them out lazily,
    // so ensureBlockLayout() is called before lines are counted; a block not shown yet could
    // otherwise have none.
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(help->document()->documentLayout());
    QVERIFY(layout != nullptr);
    // The width that text can fill: the viewport less the document's margin on the left and on the
    // right.
    const qreal shown = help->viewport()->width() - 2 * help->document()->documentMargin();
    for (QTextBlock block = help->document()->begin(); block.isValid(); block = block.next()) {
        layout->ensureBlockLayout(block);
        const QTextLayout* text = block.layout();
        const QString where = QString("line %1").arg(block.blockNumber() + 1);
        // Where the rule cannot fit (a wide font such as DejaVu), it alone
        // goes on in a second line.
        const bool ruleWraps = help->wordWrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;
        // The rule has no blank to wrap at, so it gets a check of its own. For the other lines the
        // character before each wrapped part must be a blank, which shows that no word was cut in
        // two.
        if (block.text() == rule)
            QVERIFY2(text->lineCount() == 1 || ruleWraps, qPrintable(where));
        else
            for (int n = 1; n < text->lineCount(); ++n)
                QVERIFY2(block.text().at(text->lineAt(n).textStart() - 1) == ' ', qPrintable(where));
        // Measures each laid out line by its natural width, that is the width of its text and not
        // of the box it was given. There is no horizontal scroll bar, so anything wider could not
        // be reached.
        for (int n = 0; n < text->lineCount(); ++n) {
            const QString line = block.text().mid(text->lineAt(n).textStart(), text->lineAt(n).textLength());
            // Blanks alone show nothing wherever they end.
            QVERIFY2(text->lineAt(n).naturalTextWidth() <= shown || line.trimmed().isEmpty(),
                     qPrintable(QString("%1 is %2 pixels wide, %3 are shown")
                                    .arg(where)
                                    .arg(text->lineAt(n).naturalTextWidth())
                                    .arg(shown)));
        }
    }

    // Typing and Delete after a click into the text must leave it as it was: a player can put the
    // cursor there but not change the page.
    const QString before = help->toPlainText();
    QTest::mouseClick(help->viewport(), Qt::LeftButton);
    QTest::keyClicks(help->viewport(), "abc");
    QTest::keyClick(help->viewport(), Qt::Key_Delete);
    QCOMPARE(help->toPlainText(), before);
}

// Measures the glyphs as they are laid out, since letter spacing that was squeezed to make the
// rule fit would not show in the text itself.
void EditorWindowTest::helpLettersKeepTheirSpacing()
{
#ifdef Q_OS_WIN
    // Windows' font engine places glyphs by its own hinted metrics, which
    // this measure does not yet follow.
    QSKIP("glyph positions are checked against Linux's font engine");
#endif
    Window w;
    w.showPage("Help");
    auto* help = w.find<QPlainTextEdit>("HilfeText");
    // Run with only DejaVu installed, the test is told which face it must get.
    const QString family = qEnvironmentVariable("DUSKMOOR_EXPECT_FAMILY");
    // Without the variable any face is accepted. With it, a run that fell back to another font
    // fails here and does not measure the wrong one.
    if (!family.isEmpty())
        QCOMPARE(QFontInfo(help->font()).family(), family);
    // Negative spacing would pull the letters together. It is asked of the font directly, before
    // the positions below are measured.
    QVERIFY(help->font().letterSpacing() >= 0);

    // No glyph's box (from its place to its advance, with the font's own
    // kerning) reaches into the next one's: letters drawn closer than their
    // font spaces them overlap in a wide font.
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(help->document()->documentLayout());
    QVERIFY(layout != nullptr);
    int glyphs = 0;
    for (QTextBlock block = help->document()->begin(); block.isValid(); block = block.next()) {
        layout->ensureBlockLayout(block);
        const QTextLayout* text = block.layout();
        for (int n = 0; n < text->lineCount(); ++n) {
            const QTextLine line = text->lineAt(n);
            // Asked for one line's range at a time, so that each run holds glyphs of one line.
            // Over a whole block the step from the end of one line to the start of the next would
            // go backwards.
            for (const QGlyphRun& run : text->glyphRuns(line.textStart(), line.textLength())) {
                const QList<quint32> indexes = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                const QRawFont font = run.rawFont();
                // The kerned advances are what the font itself asks for, so a pair it sets closer
                // together is not taken for a squeeze.
                const QList<QPointF> advances = font.advancesForGlyphIndexes(indexes, QRawFont::KernedAdvances);
                // Some font engines (Windows') put each glyph on a whole pixel,
                // so one step may be up to a pixel short of its advance; a
                // squeeze shows over the run, where the rounding evens out.
                qreal advanced = 0;
                // Stops one short of the end, as the last glyph has no next one to reach into.
                for (qsizetype i = 0; i + 1 < indexes.size(); ++i) {
                    const QString where =
                        QString("line %1, glyph %2: %3").arg(block.blockNumber() + 1).arg(i).arg(block.text());
                    const qreal step = positions[i + 1].x() - positions[i].x();
                    QVERIFY2(step > advances[i].x() - 1.0, qPrintable(where));
                    advanced += advances[i].x();
                    // The check over the whole run catches what the single step lets through. With
                    // an advance of 8 and glyphs set 7.5 apart, each step passes, as 7.5 is more
                    // than 7. After three steps the glyph stands at 22.5 where at least 24 - 1 =
                    // 23 is asked, and the test fails.
                    QVERIFY2(positions[i + 1].x() - positions[0].x() >= advanced - 1.0, qPrintable(where));
                    ++glyphs;
                }
            }
        }
    }
    // Makes sure that something was measured: with no runs at all the loops above would pass
    // without a single comparison.
    QVERIFY(glyphs > 1000);
    // The rule still fits on one line, and is shown whole.
    const QString rule(67, '=');
    // Goes over the blocks once more for the rule alone, since a font kept at its full spacing
    // must not be paid for with a broken rule, except where the wrap mode says that it cannot fit.
    for (QTextBlock block = help->document()->begin(); block.isValid(); block = block.next())
        if (block.text() == rule)
            QVERIFY(block.layout()->lineCount() == 1
                    || help->wordWrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// The first name of a row is the control clicked; each further name is where the next Tab must
// land. A list that ends with its first name, as the Fighter's does, covers the full circle over
// Load, Save and the tabs; the others stop part of the way.
void EditorWindowTest::tabOrder_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("order"); // from a click into the first, then Tab

    // Loaded, so that no field is out of its limits and every Tab moves on.
    QTest::newRow("Fighter") << "Fighter"
                             << QStringList{"EP1", "GM1", "ES1", "TR1", "TA1", "Rasten1", "GE1", "ST1", "WI1",
                                            "KA1", "KG1", "IN1", "AU1", "WE1", "WA1", "WG1", "AT1", "PA1",
                                            "Laden", "Speichern", "Seiten", "EP1"};
    // Only the start is listed, up to the first attribute, in the same order as the Fighter's.
    QTest::newRow("Thief") << "Thief" << QStringList{"EP2", "GM2", "ES2", "TR2", "TA2", "Rasten2", "GE2"};
    // The Mage's page has an order of its own: the days and Rest come before ES4 and TR4, while on
    // the Fighter's page they come after them. A change that makes all pages alike would break
    // this row.
    QTest::newRow("Mage") << "Mage"
                          << QStringList{"EP4", "GM4", "TA4", "Rasten4", "ES4", "TR4", "GE4", "ST4", "WI4", "KA4",
                                         "KG4", "IN4", "AU4", "WE4", "WA4", "WG4", "AT4", "PA4", "Laden"};
    // Both companions are on one page: Hadro's fields end with his Rest button, then Venka's
    // follow. There is nothing between her Rest and Load.
    QTest::newRow("Others") << "Others"
                            << QStringList{"KA5", "KG5", "TA5", "Rasten5", "KA6", "KG6", "TA6", "Rasten6", "Laden",
                                           "Speichern", "Seiten", "KA5"};
    QTest::newRow("Help") << "Help" << QStringList{"HilfeText", "Laden", "Speichern", "Seiten", "HilfeText"};
}

// Clicks into the first control, then presses Tab until as many names are collected as the row
// expects, and compares the lists whole, so that a failure shows where the order went off.
void EditorWindowTest::tabOrder()
{
    QFETCH(QString, page);
    QFETCH(QStringList, order);

    fixtures::TempDir dir;
    Window w;
    // The load also enables Save. Tab passes over a disabled button, so without it "Speichern"
    // would be missing from the orders seen.
    w.load(uitest::writeSavegame(dir, SavegameBuilder()));
    w.showPage(page);
    w.click(w.find<QWidget>(order.first()));
    QStringList seen{w.focusName()};
    while (seen.size() < order.size()) {
        w.pressTab();
        seen << w.focusName();
    }
    QCOMPARE(seen, order);
}

// The plain good case from start to end: the dialog's texts, the file name kept, the caption, the
// page, the bar's steps and a sample of fields from all kinds of characters.
void EditorWindowTest::loadThroughTheDialog()
{
    fixtures::TempDir dir;
    const SavegameBuilder builder = SavegameBuilder().title("Am Nebelpass, Tag 12").playerPlays(3);
    const QString path = uitest::writeSavegame(dir, builder);
    Window w;
    // Connected before the load, as a spy records only what is signalled after it was made.
    QSignalSpy bar(w.find<QProgressBar>("Fortschritt"), &QProgressBar::valueChanged);
    const auto dialog = w.load(path);

    QVERIFY(dialog->shown);
    QCOMPARE(dialog->title, QString("Öffne Spielstand..."));
    QCOMPARE(dialog->nameFilters, QStringList{"Duskmoor-Spielstand (*.sav)"});
    QCOMPARE(QString::fromStdString(w.globals().SaveFileName), path);
    QCOMPARE(w.caption(), QString("Duskmoor - Am Nebelpass, Tag 12"));
    // playerPlays(3) names the Monk as the player's character, and the load turns to that
    // character's page.
    QCOMPARE(w.currentPage(), QString("Moench"));
    QVERIFY(w.find<QPushButton>("Speichern")->isEnabled());
    QCOMPARE(values(bar), kLoadSteps);

    QCOMPARE(w.text("EP1"), QString("412"));
    QCOMPARE(w.text("GM2"), QString("288"));
    QCOMPARE(w.text("ST3"), QString("10"));
    // The Strength read from the file becomes the field's lower limit. saveGrowsTheFile() sees the
    // same limit move to 11 after a Save and a new Load.
    QCOMPARE(w.field("ST3")->minValue(), 10.0L);
    QCOMPARE(w.text("WG4"), QString("90"));
    QCOMPARE(w.text("KA5"), QString("38"));
    QCOMPARE(w.text("KG6"), QString("47"));
    QCOMPARE(w.text("TA1"), QString("3")); // the days are no part of the savegame
}

// Rows from 0 to 4. With 0 no character is the player's, and the load falls back to the Fighter's
// page, the same as for 1.
void EditorWindowTest::pageOfThePlayer_data()
{
    QTest::addColumn<int>("plays");
    QTest::addColumn<QString>("page");
    QTest::newRow("no main character") << 0 << "Abenteurer";
    QTest::newRow("Fighter") << 1 << "Abenteurer";
    QTest::newRow("Thief") << 2 << "Dieb";
    QTest::newRow("Monk") << 3 << "Moench";
    QTest::newRow("Mage") << 4 << "Zauberkundige";
}

void EditorWindowTest::pageOfThePlayer()
{
    QFETCH(int, plays);
    QFETCH(QString, page);
    fixtures::TempDir dir;
    Window w;
    // Starts on a page that is none of the expected ones, so that each row needs the load to turn
    // the page. From the Fighter's page the first two rows would pass without it.
    w.showPage("Others");
    w.load(uitest::writeSavegame(dir, SavegameBuilder().playerName("Kestrel").playerPlays(plays)));
    QCOMPARE(w.currentPage(), page);
}

// The title comes from the file as bytes, so the column is a QByteArray, while the caption is the
// text a player sees.
void EditorWindowTest::captionFromTheTitle_data()
{
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QString>("caption"); // as the window shows it
    QTest::newRow("plain") << QByteArray("Im Moor bei Graufurt, Tag 31") << "Duskmoor - Im Moor bei Graufurt, Tag 31";
    QTest::newRow("empty") << QByteArray() << "Duskmoor - ";
    // Shows which character set the bytes are read in: 0xFC is ü in Latin-1 too, but 0x80 is the
    // euro sign only in Windows-1252.
    QTest::newRow("Windows-1252") << QByteArray("S\xfc" "mpfe \x80") << "Duskmoor - Sümpfe €";
    // Qt takes "[*]" in a window title as the place of the mark for unsaved changes. A title that
    // holds these characters itself must still come out as written.
    QTest::newRow("brackets and star") << QByteArray("[*] Mark") << "Duskmoor - [*] Mark";
}

void EditorWindowTest::captionFromTheTitle()
{
    QFETCH(QByteArray, title);
    QFETCH(QString, caption);
    fixtures::TempDir dir;
    Window w;
    w.load(uitest::writeSavegame(dir, SavegameBuilder().title(title.toStdString())));
    // Asks the native window's title, where Qt has already replaced the "[*]" placeholder. The
    // widget's windowTitle() would give the text with the placeholder still in it.
    QCOMPARE(w.editor().windowHandle()->title(), caption);
}

// Edits a loaded savegame, starts another Load and leaves the dialog without a file. File name,
// page, typed value and Save must be as before.
void EditorWindowTest::cancelledLoadChangesNothing()
{
    fixtures::TempDir dir;
    const QString path = uitest::writeSavegame(dir, SavegameBuilder().title("Erst").playerPlays(2));
    Window w;
    w.load(path);
    w.showPage("Mage");
    w.typeInto("EP4", "7");
    w.pressTab();

    // Load asks first about the edit; Discard lets the dialog open.
    uitest::whenModal("QMessageBox", [](QWidget* box) {
        static_cast<QMessageBox*>(box)->button(QMessageBox::Discard)->click();
    });
    // The empty path makes the harness leave the dialog without choosing a file.
    const auto dialog = w.load(QString());
    QVERIFY(dialog->shown);
    QCOMPARE(QString::fromStdString(w.globals().SaveFileName), path);
    // The star is still there although the question was answered with Discard: agreeing to lose
    // the edit does not drop it until another savegame is really loaded.
    QCOMPARE(w.caption(), QString("Duskmoor - Erst*"));
    QCOMPARE(w.currentPage(), QString("Zauberkundige"));
    QCOMPARE(w.text("EP4"), QString("7"));
    QVERIFY(w.find<QPushButton>("Speichern")->isEnabled());
    QCOMPARE(w.find<QProgressBar>("Fortschritt")->value(), 0);
}

// A path given at start is loaded as if it had been chosen in the dialog;
// a relative one is taken from the current folder.
void EditorWindowTest::pathGivenAtStart()
{
    fixtures::TempDir dir;
    const QString path = uitest::writeSavegame(dir, SavegameBuilder().title("Start").playerPlays(4), "SAVE7.sav");
    const QString oldCurrent = QDir::currentPath();
    // The current folder belongs to the whole process. It is changed only around the call and put
    // back before the first check, as a failing check would return and leave it pointing into a
    // folder about to be removed.
    QDir::setCurrent(QString::fromStdString(dir.path()));
    Window w;
    w.editor().openAtStart("SAVE7.sav");
    QDir::setCurrent(oldCurrent);
    // The name kept is the full path, so a Save later on does not depend on the current folder,
    // which has already been changed back here.
    QCOMPARE(QString::fromStdString(w.globals().SaveFileName), path);
    QCOMPARE(w.caption(), QString("Duskmoor - Start"));
    QCOMPARE(w.currentPage(), QString("Zauberkundige"));
    QVERIFY(w.find<QPushButton>("Speichern")->isEnabled());
}

// On Linux a file name is bytes. A savegame named on the command line in
// bytes that are no UTF-8 opens all the same.
void EditorWindowTest::pathGivenAtStartThatIsNotUtf8()
{
#ifdef Q_OS_WIN
    QSKIP("file names are UTF-16 on Windows");
#else
    // The byte 0xE4 followed by "n" is no valid UTF-8. The test goes the whole way from an argv
    // array to the open savegame, since the bytes can get lost wherever the name passes through a
    // QString.
    fixtures::TempDir dir;
    const std::string native = dir.path() + "/Spielst\xe4nd.sav";
    SavegameBuilder().title("Latin").playerPlays(3).write(native);
    std::string program = "duskmoor-editor";
    std::string separator = "--";
    std::string argument = native;
    // Built as main() gets it: writable strings and a closing null pointer that the count of 3
    // leaves out. The "--" ends the options, so what follows is taken as a file name.
    char* argv[] = {program.data(), separator.data(), argument.data(), nullptr};
    const app::CommandLine line = app::commandLineOf(3, argv);
    QCOMPARE(line.arguments.size(), 3);
    // The argument as a string has no room for the odd byte, so the native name is fetched through
    // the command line object and must equal the original byte for byte.
    QCOMPARE(app::nativePathOf(line, line.arguments.at(2)), native);

    Window w;
    w.editor().openAtStartNative(app::nativePathOf(line, line.arguments.at(2)));
    QCOMPARE(w.globals().SaveFileName, native);
    QCOMPARE(w.caption(), QString("Duskmoor - Latin"));
    QVERIFY(w.find<QPushButton>("Speichern")->isEnabled());
#endif
}

// The status tells the cases apart: 0 where the program printed what was asked, 1 for an option it
// does not know, 2 for more than one savegame.
void EditorWindowTest::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output"); // a line of standard output or error
    // Two string literals side by side, joined by the compiler, so the row follows the version the
    // build was made with.
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "duskmoor-editor " DUSKMOOR_VERSION;
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "  savegame ";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "  -v, --version ";
    QTest::newRow("two savegames") << QStringList{"a.sav", "b.sav"} << 2 << "one savegame at most";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 1 << "frobnicate";
}

// The program itself: these end it before any window shows.
void EditorWindowTest::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    fixtures::TempDir dir;
    // Starts the built program as a process of its own, because its exit status and printed text
    // are what is tested. The offscreen platform lets it start where there is no display.
    fixtures::Program editor{.path = DUSKMOOR_EDITOR, .env = {{"QT_QPA_PLATFORM", "offscreen"}}};
    for (const QString& argument : arguments)
        editor.args.push_back(argument.toStdString());
    // Both streams go into one file, so a row needs to name only the text and not whether it is
    // printed as output or as an error.
    editor.out = editor.err = dir.file("printed.txt");
    const fixtures::Ran ran = fixtures::runProgram(editor);
    // Asked before the status: a program that did not start has no exit code worth comparing, and
    // the failure text tells why.
    QVERIFY2(ran.started, ran.failure.c_str());
    QCOMPARE(ran.code, status);
    const QString printed = QString::fromStdString(fixtures::readText(editor.out));
    QVERIFY2(printed.contains(output), qPrintable(printed));
}

// --help and --version that cannot be written are an error, not a 0.
void EditorWindowTest::commandLineToAFullDisk()
{
#ifdef _WIN32
    QSKIP("no full device to write to");
#else
    fixtures::TempDir dir;
    for (const char* option : {"--version", "--help"}) {
        // Writing to /dev/full fails as on a disk with no space left. Only standard output goes
        // there; the error stream gets a file, so that the message can still be read.
        const fixtures::Program editor{.path = DUSKMOOR_EDITOR,
                                       .args = {option},
                                       .env = {{"QT_QPA_PLATFORM", "offscreen"}},
                                       .out = "/dev/full",
                                       .err = dir.file("said.txt")};
        const fixtures::Ran ran = fixtures::runProgram(editor);
        QVERIFY2(ran.started, ran.failure.c_str());
        QCOMPARE(ran.code, 1);
        const QString said = QString::fromStdString(fixtures::readText(editor.err));
        QVERIFY2(said.contains("cannot write to standard output"), qPrintable(said));
    }
#endif
}

namespace {

// A drag from a file manager onto the window, dropped at `at`.
bool dropOn(QWidget* window, const QPoint& at, QMimeData* data)
{
    // Sends the two events by hand. The window's answer to the first decides: if it does not
    // accept the drag, the drop is not sent and the result is false. The caller keeps the data,
    // which both events only point to.
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    return true;
}

} // namespace

// A savegame dropped on the window runs the same Load, with its errors.
void EditorWindowTest::dropASavegame()
{
    // The first drop replaces the empty start state, the second names a file that is not there.
    // After the failure the first savegame must still be the one loaded, with Save enabled.
    fixtures::TempDir dir;
    const QString path = uitest::writeSavegame(dir, SavegameBuilder().title("Fallen").playerPlays(4));
    Window w;
    w.showPage("Thief");
    // Leaves a value above the limit of 23 in the field that has the focus. The drop has to get
    // past it: the load is expected to go through with no box armed for it.
    w.typeInto("ST2", "30");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QVERIFY(dropOn(&w.editor(), QPoint(300, 150), &data));
    QCOMPARE(QString::fromStdString(w.globals().SaveFileName), path);
    QCOMPARE(w.caption(), QString("Duskmoor - Fallen"));
    QCOMPARE(w.currentPage(), QString("Zauberkundige"));
    QVERIFY(w.find<QPushButton>("Speichern")->isEnabled());

    // In the platform's own separators, since the message below is compared whole and names the
    // path in that form.
    const QString missing = QDir::toNativeSeparators(QString::fromStdString(dir.file("missing.sav")));
    const auto box = uitest::expectErrorBox();
    QMimeData gone;
    gone.setUrls({QUrl::fromLocalFile(missing)});
    QVERIFY(dropOn(&w.editor(), QPoint(300, 150), &gone));
    QVERIFY(box->shown);
    QCOMPARE(box->text, "'" + missing + "' kann nicht geöffnet werden: die Datei gibt es nicht.");
    QCOMPARE(QString::fromStdString(w.globals().SaveFileName), path);
    QVERIFY(w.find<QPushButton>("Speichern")->isEnabled());
}

// The number picks a case in the test's switch, because the data of a drag cannot be copied into a
// column.
void EditorWindowTest::dropsThatLoadNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("two savegames") << 0;
    QTest::newRow("a web address") << 1;
    QTest::newRow("text") << 2;
    QTest::newRow("a folder") << 3;
}

void EditorWindowTest::dropsThatLoadNothing()
{
    QFETCH(int, kind);
    fixtures::TempDir dir;
    // Both files are real and would load one by one. It is their number that makes the first row
    // fail, and in the text row it is the path given as text and not as a file.
    const QString first = uitest::writeSavegame(dir, SavegameBuilder().title("Eins"), "SAVE1.sav");
    const QString second = uitest::writeSavegame(dir, SavegameBuilder().title("Zwei"), "SAVE2.sav");
    Window w;
    QMimeData data;
    switch (kind) {
    case 0: data.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}); break;
    case 1: data.setUrls({QUrl("https://example.org/SAVE1.sav")}); break;
    case 2: data.setText(first); break;
    default: data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.path()))}); break;
    }
    QVERIFY(!dropOn(&w.editor(), QPoint(300, 150), &data));
    // Dropped all the same, it does nothing either.
    QDropEvent drop(QPointF(300, 150), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The drop is sent without an accepted drag before it, so the handler of the drop has to
    // refuse by itself and not rely on the check made at the start of the drag.
    QApplication::sendEvent(&w.editor(), &drop);
    QVERIFY(w.globals().SaveFileName.empty());
    QCOMPARE(w.caption(), QString("Duskmoor - CharacterEditor"));
    QVERIFY(!w.find<QPushButton>("Speichern")->isEnabled());
}

// A Strength above 23 from the file, brought down to 23 by the clamp, stops
// every Save; the message says how to get the value back.
void EditorWindowTest::clampedStrengthTellsHowToGetItBack()
{
    // The Strength is set to 25 by the builder, two above the limit. The original bytes are kept
    // to show that the refused Save wrote nothing.
    fixtures::TempDir dir;
    const QString path = uitest::writeSavegame(dir, SavegameBuilder().strength(3, 25));
    const Bytes original = fixtures::readFile(path.toStdString());
    Window w;
    // Past the game's limit of 23: each Load says so.
    auto warned = uitest::expectErrorBox();
    w.load(path);
    QVERIFY(warned->shown);
    w.showPage("Monk");
    // Loading keeps the 25; it is leaving the field that brings it down. So the test clicks into
    // it and tabs out, and after the second Load, with the field not entered, the 25 still stands.
    w.click(w.field("ST3"));
    w.pressTab();
    QCOMPARE(w.text("ST3"), QString("23"));

    const auto box = uitest::expectErrorBox();
    w.clickSave();
    QVERIFY(box->shown);
    QVERIFY2(box->text.contains("Den Spielstand neu laden, um die Stärke 25 von Monk zurückzubekommen."),
             qPrintable(box->text));
    QCOMPARE(fixtures::readFile(path.toStdString()), original);

    // As it says: after a Load the Save goes through.
    QVERIFY(w.activate());
    // The second Load warns again, so the box has to be expected again; an expectation serves for
    // one box.
    warned = uitest::expectErrorBox();
    w.load(path);
    QVERIFY(warned->shown);
    QCOMPARE(w.text("ST3"), QString("25"));
    w.clickSave();
    QVERIFY(!w.find<QPushButton>("Speichern")->isEnabled());
}

// Two Loads, each answered as soon as the dialog shows: the second loads the
// second file, never the one chosen before.
void EditorWindowTest::secondLoadOfTheSameDialogTakesTheNewFile()
{
    // The two titles tell the files apart. Loading them in turn for three rounds makes a choice
    // kept from the load before show up as the wrong caption.
    fixtures::TempDir dir;
    const QString first = uitest::writeSavegame(dir, SavegameBuilder().title("Eins"), "SAVE1.sav");
    const QString second = uitest::writeSavegame(dir, SavegameBuilder().title("Zwei"), "SAVE2.sav");
    Window w;
    for (int round = 0; round < 3; ++round) {
        w.load(first);
        QCOMPARE(w.caption(), QString("Duskmoor - Eins"));
        w.load(second);
        QCOMPARE(w.caption(), QString("Duskmoor - Zwei"));
    }
}

// Raises the Monk's Strength from 10 to 11 and saves. The file grows by 27 bytes for that one
// point, while a value such as EP only changes in place.
void EditorWindowTest::saveGrowsTheFile()
{
    fixtures::TempDir dir;
    const QString path = uitest::writeSavegame(dir, SavegameBuilder().title("Wachsen").playerPlays(2));
    const std::size_t before = fixtures::readFile(path.toStdString()).size();
    Window w;
    w.load(path);
    w.showPage("Monk");
    w.typeInto("ST3", "11");
    // Made after the load, so the list holds the steps of the Save alone.
    QSignalSpy bar(w.find<QProgressBar>("Fortschritt"), &QProgressBar::valueChanged);
    w.clickSave();

    QCOMPARE(fixtures::readFile(path.toStdString()).size(), before + 27);
    QVERIFY(!w.find<QPushButton>("Speichern")->isEnabled());
    QCOMPARE(values(bar), kSaveSteps);
    QCOMPARE(w.currentPage(), QString("Moench"));
    // The caption keeps the title, with no mark: nothing is left unsaved.
    QCOMPARE(w.caption(), QString("Duskmoor - Wachsen"));

    // A click on the disabled button saves nothing more.
    w.clickSave();
    // The size is the measure that the second click did nothing: another Save that added the point
    // once more would make it 54 bytes longer than at the start.
    QCOMPARE(fixtures::readFile(path.toStdString()).size(), before + 27);

    // The next Load reads the grown file and enables Save again.
    w.load(path);
    QVERIFY(w.find<QPushButton>("Speichern")->isEnabled());
    QCOMPARE(w.text("ST3"), QString("11"));
    // The limit has moved with the file: what was raised to 11 and saved can no longer be lowered
    // to 10.
    QCOMPARE(w.field("ST3")->minValue(), 11.0L);
}

void EditorWindowTest::restThenSave()
{
    fixtures::TempDir dir;
    // The Monk's values start well below their maxima, 40 of 95 and 10 of 60, so that a long rest
    // has something to fill up and the result shows that it stops at the maximum.
    const SavegameBuilder builder = SavegameBuilder()
                                        .stat(3, StatCode::KA, 40)
                                        .stat(3, StatCode::KG, 95)
                                        .stat(3, StatCode::WA, 10)
                                        .stat(3, StatCode::WG, 60);
    const QString path = uitest::writeSavegame(dir, builder);
    const Bytes original = fixtures::readFile(path.toStdString());
    Window w;
    w.load(path);
    w.showPage("Monk");
    // 21 is the most days the field takes. Both values come out full, and KA1 and KA4 show that
    // the rest was the Monk's alone.
    w.typeInto("TA3", "21");
    w.click(w.find<QPushButton>("Rasten3"));
    QCOMPARE(w.text("KA3"), QString("95"));
    QCOMPARE(w.text("WA3"), QString("60"));
    QCOMPARE(w.text("KA1"), QString("74"));
    QCOMPARE(w.text("KA4"), QString("42"));
    QVERIFY(w.find<QPushButton>("Speichern")->isEnabled());
    // Nothing reaches the file before Save.
    QCOMPARE(fixtures::readFile(path.toStdString()), original);

    w.clickSave();
    const Bytes saved = fixtures::readFile(path.toStdString());
    const std::int64_t monk = builder.positionOf(3);
    // Three numbers of two bytes, the low byte first, as in the {95, 0} below: 0x0834 is 2100 and
    // 0x041A is 1050. These are 21 times 100, 100 and 50, so the bytes follow the days typed in.
    QCOMPARE(slice(saved, monk + 55, 6), (Bytes{0x34, 0x08, 0x34, 0x08, 0x1A, 0x04}));
    QCOMPARE(slice(saved, monk + 45, 2), (Bytes{95, 0}));
    QCOMPARE(slice(saved, monk + 49, 2), (Bytes{60, 0}));
    // The Fighter's rest fields stay as the game left them.
    const std::int64_t fighter = builder.positionOf(1);
    // Compared with the original bytes and not with fixed ones: whatever stood there for the
    // character who did not rest must be kept.
    QCOMPARE(slice(saved, fighter + 55, 6), slice(original, fighter + 55, 6));
}

// Save belongs to a loaded savegame. The test rests once with nothing loaded and once after a
// Save, before the next Load; the fields may change, but Save stays off both times.
void EditorWindowTest::restNeverEnablesSave()
{
    fixtures::TempDir dir;
    const QString path = uitest::writeSavegame(dir, SavegameBuilder());
    Window w;
    auto* save = w.find<QPushButton>("Speichern");
    w.showPage("Others");
    // With nothing loaded the maximum is 0, so one is typed in first. The rest then lifts KA5 to
    // these 12, which proves that the button worked although Save stayed off.
    w.typeInto("KG5", "12");
    w.click(w.find<QPushButton>("Rasten5"));
    QCOMPARE(w.text("KA5"), QString("12"));
    QVERIFY(!save->isEnabled());

    w.load(path);
    w.clickSave();
    QVERIFY(!save->isEnabled());
    w.showPage("Fighter");
    w.click(w.find<QPushButton>("Rasten1"));
    QVERIFY(!save->isEnabled());
}

// A load that fails after it has begun to read a file leaves Save disabled:
// what is held no longer belongs to one savegame.
void EditorWindowTest::speaksThePlayersLanguage_data()
{
    // The texts to expect in each language, as the same checks run for both rows. The reasons are
    // only the start of the message, since what follows depends on the file.
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("backups");
    QTest::newRow("German") << true << "Öffne Spielstand..." << "Duskmoor-Spielstand (*.sav)"
                            << "Fehler bei Bereichsprüfung: der Datensatz von " << "Abbrechen"
                            << "Zurückholen...";
    QTest::newRow("English") << false << "Open savegame..." << "Duskmoor savegame (*.sav)"
                             << "Range check error: the " << "Cancel" << "Restore...";
}

void EditorWindowTest::speaksThePlayersLanguage()
{
    QFETCH(bool, german);
    QFETCH(QString, title);
    QFETCH(QString, filter);
    QFETCH(QString, reason);
    QFETCH(QString, cancel);
    QFETCH(QString, backups);
    app::useLanguage(german ? base::Language::German : base::Language::English);
    // Put back by a guard, as a failed check leaves the function early. The tests after this one
    // compare German texts.
    const auto backToGerman = qScopeGuard([] { app::useLanguage(base::Language::German); });
    fixtures::TempDir dir;
    const QString shortFile = QDir(QString::fromStdString(dir.path())).filePath("short.sav");
    // 60 zero bytes are too few for a savegame, so the load fails and brings up the error text
    // whose language is to be checked.
    fixtures::writeFile(shortFile.toStdString(), Bytes(60, 0));
    Window w;
    // Qt's own texts come from Qt's catalogue in the same language.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);

    const auto box = uitest::expectErrorBox();
    const auto dialog = w.load(shortFile);
    QVERIFY(dialog->shown);
    QCOMPARE(dialog->title, title);
    QCOMPARE(dialog->nameFilters, QStringList{filter});
    QVERIFY(box->shown);
    QVERIFY2(box->text.startsWith(reason) && box->text.contains("short.sav"), qPrintable(box->text));
    // The Backups page's own texts are of the language too.
    QCOMPARE(w.find<QPushButton>("Wiederherstellen")->text(), backups);
    // The window's own captions stay as the game has them.
    QCOMPARE(w.find<QPushButton>("Laden")->text(), QString("Load"));
}

// Loads a good savegame, then one that fails while being read. Save goes off, the caption still
// names the good one, and its file keeps its bytes.
void EditorWindowTest::loadFailingPartWayDisablesSave()
{
    fixtures::TempDir dir;
    const QString good = uitest::writeSavegame(dir, SavegameBuilder().title("Gut"), "good.sav");
    const auto size = static_cast<std::int64_t>(SavegameBuilder().build().size());
    // The sixth record is placed 100 bytes before the end while the size is held at that of a
    // whole savegame, which makes the range check fail during the load and not when the file is
    // opened.
    const QString broken = uitest::writeSavegame(
        dir, SavegameBuilder().title("Kaputt").position(6, static_cast<std::int32_t>(size - 100)).size(size),
        "broken.sav");
    const Bytes goodBytes = fixtures::readFile(good.toStdString());
    Window w;
    auto* save = w.find<QPushButton>("Speichern");
    w.load(good);
    QVERIFY(save->isEnabled());

    const auto box = uitest::expectErrorBox();
    w.load(broken);
    QVERIFY(box->shown);
    QVERIFY2(box->text.startsWith("Fehler bei Bereichsprüfung: "), qPrintable(box->text));
    QVERIFY2(box->text.contains("broken.sav"), qPrintable(box->text));
    QCOMPARE(box->caption, app::applicationTitle());
    QVERIFY(!save->isEnabled());
    QCOMPARE(w.caption(), QString("Duskmoor - Gut"));
    // The button is disabled, so the click must do nothing. A Save here could write values of the
    // broken file into the good one, whose bytes are compared next.
    w.clickSave();
    QCOMPARE(fixtures::readFile(good.toStdString()), goodBytes);

    // Only a load that succeeds turns Save on again; the failure leaves no lasting state behind.
    w.load(good);
    QVERIFY(save->isEnabled());
}

// The demo cut to its first 4000 bytes loads as ever, and a warning names
// what the game would never have written: the Thief read from the Fighter's
// record, the Fighter's Strength past the end. A whole savegame gives none.
void EditorWindowTest::damagedSavegameLoadsWithAWarning()
{
    fixtures::TempDir dir;
    const SavegameBuilder demo = fixtures::demoSavegame();
    Bytes cut = demo.build();
    // Shorter than the demo but still long enough to be loaded, so the result is a warning and not
    // the error that a file of 60 bytes gives.
    cut.resize(4000);
    const QString path = QDir::toNativeSeparators(QString::fromStdString(dir.file("cut.sav")));
    fixtures::writeFile(path.toStdString(), cut);
    const QString whole = uitest::writeSavegame(dir, demo, "whole.sav");
    Window w;

    const auto box = uitest::expectErrorBox();
    w.load(path);
    QVERIFY(box->shown);
    QCOMPARE(box->icon, QMessageBox::Warning);
    QCOMPARE(box->caption, app::applicationTitle());
    QCOMPARE(box->buttons, 1);
    QVERIFY2(box->text.startsWith("'" + path + "' "), qPrintable(box->text));
    // Three kinds of finding are looked for: a character without a record of their own, a record
    // that runs over the end, and a value above the limit. The line breaks around the Mage's text
    // make sure that it has a line to itself.
    for (const QString& said :
         {QString("Thief: die Datei hält keinen eigenen Datensatz, darum zeigt sie den von Fighter"),
          QString("Fighter: der Datensatz bei Offset %1 reicht über das Ende der Datei hinaus (4000 Bytes)")
              .arg(demo.positionOf(1)),
          QString("\nMage: AT 237, das Spiel erlaubt höchstens 20\n")})
        QVERIFY2(box->text.contains(said), qPrintable(box->text));
    // Loaded as it is: the Mage's page, the title, Save as after any Load.
    QCOMPARE(w.currentPage(), QString("Zauberkundige"));
    QCOMPARE(w.caption(), QString("Duskmoor - Im Moor bei Graufurt, Tag 31"));
    QVERIFY(w.find<QPushButton>("Speichern")->isEnabled());
    // Loading a damaged savegame only reads it; the file still holds the cut bytes.
    QCOMPARE(fixtures::readFile(path.toStdString()), cut);

    // Armed although no box should come: its record says whether one did, which is what the last
    // check reads.
    const auto none = uitest::expectErrorBox();
    w.load(whole);
    QCOMPARE(w.currentPage(), QString("Dieb"));
    QVERIFY(!none->shown);
}

// A savegame with more findings than a box should list: the first twelve in
// its text, every one behind its details.
void EditorWindowTest::damageWarningKeepsTheRestForItsDetails()
{
    fixtures::TempDir dir;
    SavegameBuilder builder;
    // Two characters with eight values each, all 0 where 1 is the least allowed, make 16 findings.
    // The text takes 12, the Fighter's eight and the Thief's first four, so it ends with the
    // Thief's IN and counts 4 more.
    for (int slot : {1, 2})
        for (StatCode code : {StatCode::GE, StatCode::ST, StatCode::WI, statByStem("IN"), StatCode::AU, StatCode::WE,
                              StatCode::AT, StatCode::PA})
            builder.stat(slot, code, 0);
    const std::string path = dir.file("SAVE1.sav");
    builder.write(path);
    // No window is needed here: the session reads the file, and the text is made from what the
    // session holds.
    fixtures::TestSession s;
    s.ReadSavegame(path);
    QString detail;
    const QString text = app::DamageWarning::text(s, path, &detail);
    // Lines are counted by the breaks between them, so one is added for the last, which has none
    // after it.
    QCOMPARE(detail.count('\n') + 1, 16);
    QVERIFY2(text.contains("\nThief: IN 0, das Spiel erlaubt mindestens 1\nund 4 weitere (siehe Details)\n\n"), qPrintable(text));
    QVERIFY(!text.contains("Thief: CH 0"));
    QVERIFY(detail.endsWith("Thief: PA 0, das Spiel erlaubt mindestens 1"));

    QString none;
    // The same session reads a whole savegame next. Both texts come back empty, so the findings of
    // the first file did not stay behind.
    s.ReadSavegame(uitest::writeSavegame(dir, SavegameBuilder(), "whole.sav").toStdString());
    QCOMPARE(app::DamageWarning::text(s, path, &none), QString());
    QCOMPARE(none, QString());
}

// A file that cannot be opened at all changes nothing: Save stays enabled and
// still writes the savegame loaded before.
void EditorWindowTest::loadOfAMissingFileChangesNothing()
{
    fixtures::TempDir dir;
    const QString good = uitest::writeSavegame(dir, SavegameBuilder().title("Gut"), "good.sav");
    // The size before the edit, to compare with after the Save at the end: raising ST1 by one
    // point must add 27 bytes to the savegame loaded first.
    const std::size_t before = fixtures::readFile(good.toStdString()).size();
    const QString missing = QDir::toNativeSeparators(QString::fromStdString(dir.file("missing.sav")));
    Window w;
    w.load(good);
    w.showPage("Fighter");
    w.typeInto("ST1", "15");

    // Load asks first about the edit; the error box follows.
    auto box = std::make_shared<std::shared_ptr<uitest::BoxSeen>>();
    // The error box is expected only from inside the handler of the question, before Discard is
    // clicked: the error box opens while w.load() is still running, and an expectation armed
    // earlier could meet the question instead. The outer pointer is shared with the handler and
    // holds null until the question came, which the check after the load relies on.
    uitest::whenModal("QMessageBox", [box](QWidget* question) {
        *box = uitest::expectErrorBox();
        static_cast<QMessageBox*>(question)->button(QMessageBox::Discard)->click();
    });
    w.load(missing);
    QVERIFY(*box != nullptr);
    const auto& seen = *box;
    QVERIFY(seen->shown);
    QCOMPARE(seen->text, "'" + missing + "' kann nicht geöffnet werden: die Datei gibt es nicht.");
    QVERIFY(w.find<QPushButton>("Speichern")->isEnabled());
    QCOMPARE(QString::fromStdString(w.globals().SaveFileName), good);
    // The star shows that the typed Strength is still there and unsaved, so the Save below has
    // something to write.
    QCOMPARE(w.caption(), QString("Duskmoor - Gut*"));

    w.clickSave();
    QCOMPARE(fixtures::readFile(good.toStdString()).size(), before + 27);
    // A load that failed must not have made the file it was asked for.
    QVERIFY(!QFileInfo::exists(missing));
}

void EditorWindowTest::saveErrorsKeepSaveForARetry_data()
{
    // The first column picks how the Save is made to fail, the second is a part of the message
    // that tells this cause from the others.
    QTest::addColumn<QString>("spoil");
    QTest::addColumn<QString>("reason");
    QTest::newRow("file deleted") << "delete" << "die Datei gibt es nicht mehr";
    QTest::newRow("file changed on disk") << "change" << "hat sich auf dem Datenträger geändert";
    // The new savegame cannot be written (a file size limit stands in for a
    // full disk): the savegame is untouched, so Save stays for a retry.
    QTest::newRow("write fails") << "limit" << "Nichts wurde geschrieben";
}

// Spoils the file or the disk after the load, saves, and expects an error that leaves Save
// enabled. Then the cause is taken away and the same edit is saved without loading again.
void EditorWindowTest::saveErrorsKeepSaveForARetry()
{
    QFETCH(QString, spoil);
    QFETCH(QString, reason);
    fixtures::TempDir dir;
    const QString path = uitest::writeSavegame(dir, SavegameBuilder());
    const Bytes original = fixtures::readFile(path.toStdString());
    Window w;
    auto* save = w.find<QPushButton>("Speichern");
    w.load(path);
    w.showPage("Thief");
    w.typeInto("ST2", "12");

    // Moved away and back, so that the savegame put back is the very file
    // loaded: a copy with the same bytes would be another file.
    const fs::path away = platform::toPath(path.toStdString() + ".away");
    if (spoil == "delete") {
        fs::rename(platform::toPath(path.toStdString()), away);
    } else if (spoil == "change") {
        Bytes changed = original;
        // Flipping all bits of the last byte is sure to change it whatever it was, while the size
        // stays the same. So the change must be noticed by something other than the length.
        changed.back() ^= 0xFF;
        fixtures::writeFile(path.toStdString(), changed);
    }
#ifndef _WIN32
    rlimit saved{};
    if (spoil == "limit") {
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        rlimit lower = saved;
        // The limit is exactly the old size. The new savegame is 27 bytes longer, so it cannot be
        // written in full. Only the soft limit is lowered, as a process may raise that one back up
        // to the hard limit.
        lower.rlim_cur = static_cast<rlim_t>(original.size());
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &lower) == 0);
    }
#else
    if (spoil == "limit")
        QSKIP("no file size limit on Windows");
#endif
    const auto box = uitest::expectErrorBox();
    w.clickSave();
#ifndef _WIN32
    // Put back right after the Save and before any check, since a failing check returns and the
    // limit would hold for the rest of the process.
    if (spoil == "limit")
        ::setrlimit(RLIMIT_FSIZE, &saved);
#endif
    QVERIFY(box->shown);
    QVERIFY2(box->text.contains(reason), qPrintable(box->text));
    QVERIFY(box->text.endsWith('.'));
    QVERIFY(save->isEnabled());
    if (spoil == "limit")
        QVERIFY(fixtures::readFile(path.toStdString()) == original);

    // Put right, the same Save goes through.
    if (spoil == "delete")
        fs::rename(away, platform::toPath(path.toStdString()));
    else
        fixtures::writeFile(path.toStdString(), original);
    // The error box took the focus, so the window is made active again before the next click.
    w.activate();
    w.clickSave();
    QVERIFY(!save->isEnabled());
    // The Strength typed before the failure was kept and is written now, which is where the 27
    // bytes come from.
    QCOMPARE(fixtures::readFile(path.toStdString()).size(), original.size() + 27);
}

// What the README promises of scripts/run: the demo opens on the player's
// page, and one more point of the Monk's Strength grows it by 27 bytes.
void EditorWindowTest::demoSavegame()
{
    fixtures::TempDir dir;
    const std::string path = dir.file("demo.sav");
    // Works on a copy, so the Save below does not change the example in the source folder.
    fs::copy_file(platform::toPath(DUSKMOOR_SOURCE_DIR "/examples/demo.sav"), platform::toPath(path));
    const std::size_t before = fixtures::readFile(path).size();
    Window w;
    w.editor().openAtStart(QString::fromStdString(path));
    QCOMPARE(w.currentPage(), QString("Dieb"));
    QCOMPARE(w.caption(), QString("Duskmoor - Im Moor bei Graufurt, Tag 31"));

    w.showPage("Monk");
    // Reads the Strength from the window and adds one, so the test does not depend on the value in
    // the example.
    const int strength = w.text("ST3").toInt();
    w.typeInto("ST3", QString::number(strength + 1));
    w.clickSave();
    QCOMPARE(fixtures::readFile(path).size(), before + 27);
    QVERIFY(!w.find<QPushButton>("Speichern")->isEnabled());
}

// Sets up an install path where the program looks for it, in the registry on Windows and in a Wine
// prefix elsewhere, and checks that the dialog opens in the SAVE folder below it.
void EditorWindowTest::dialogStartsInTheSavegameFolder()
{
    fixtures::TempDir dir;
#ifdef Q_OS_WIN
    const fs::path install = platform::toPath(dir.path()) / "Games" / "Duskmoor";
    fs::create_directories(install / "SAVE");
    const std::wstring value = install.wstring();
    // The size is in bytes and includes the closing zero, as the registry wants it for a string: a
    // path of 10 characters gives 11 times the size of wchar_t.
    const GameKey key(REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    QVERIFY(key.written());
    const fs::path expected = install / "SAVE";
#else
    const fixtures::WinePrefix wine(platform::toPath(dir.path()));
    // The canonical path has its symbolic links resolved, so that a temporary folder reached
    // through a link compares equal. The folder must exist for this call.
    const fs::path expected = fs::canonical(wine.folder("drive_c/Games/Duskmoor/SAVE"));
    wine.writeInstallPath(R"(C:\Games\Duskmoor)");
    // Set before the window is made, and put back by init() before the next test.
    qputenv("WINEPREFIX", QByteArray::fromStdString(dir.path()));
#endif

    Window w;
    const auto dialog = w.load(QString());
    QVERIFY(dialog->shown);
    // The dialog names its folder with Qt's separators.
    QCOMPARE(dialog->directory, QDir::fromNativeSeparators(QString::fromStdString(platform::fromPath(expected))));
}

// The install path holds a number where text is expected. Two flags make the cases: whether the
// test has armed an answer for the error box, and whether Load is pressed while the folder search
// is still at work.
void EditorWindowTest::registryValueThatIsNotText_data()
{
    QTest::addColumn<bool>("armed");     // the test expects the box
    QTest::addColumn<bool>("searching"); // Load pressed before the search for the folders has ended
    QTest::newRow("box expected") << true << false;
    QTest::newRow("box expected, the search still running") << true << true;
    // What a test that did not foresee the box meets: a failure, not a hang.
    QTest::newRow("box not expected") << false << false;
}

void EditorWindowTest::registryValueThatIsNotText()
{
    QFETCH(bool, armed);
    QFETCH(bool, searching);
    // A search that ends only with the window: the player is quicker.
    if (searching)
        app::SaveFolderSearch::setDiscoverForTests([](const discovery::DiscoveryOptions& options) {
            // Stands in for the search: it waits until it is cancelled and finds nothing. The
            // limit of one minute keeps a search that is not cancelled from blocking the run, and
            // the 20 milliseconds between looks keep it from using up a processor.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (!options.cancel->load() && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return discovery::Discovery{};
        });
    // Declared before the window, so it runs after the window is destroyed: local objects go in
    // reverse order. The replacement stays in place as long as a window could still use it.
    const auto endSearch = qScopeGuard([] { app::SaveFolderSearch::setDiscoverForTests({}); });
#ifdef Q_OS_WIN
    const DWORD one = 1;
    const GameKey key(REG_DWORD, &one, sizeof one);
    QVERIFY(key.written());
#else
    fixtures::TempDir dir;
    // A small registry file in Wine's text form with the value as a dword. The backslashes are
    // doubled twice, once for C++ and once for the file's own format.
    std::ofstream(platform::toPath(dir.file("system.reg")))
        << "WINE REGISTRY Version 2\n\n[Software\\\\Corvant\\\\DUSKMOOR] 1700000000\n"
           "\"INSTALL_PATH\"=dword:00000001\n";
    qputenv("WINEPREFIX", QByteArray::fromStdString(dir.path()));
#endif

    Window w;
    QSignalSpy bar(w.find<QProgressBar>("Fortschritt"), &QProgressBar::valueChanged);
    const auto box = armed ? uitest::expectErrorBox() : nullptr;
    // Marks the next check that fails as foreseen, here the one inside w.load(). With Continue the
    // function goes on, so the checks at the end still run for this row.
    if (!armed)
        QEXPECT_FAIL("box not expected", "the harness fails a Load that shows a box no one answers", Continue);
    std::shared_ptr<uitest::DialogSeen> dialog;
    // The button is clicked directly, and running() is asked after it, to prove that the box came
    // while the search had not ended yet.
    if (searching) {
        dialog = uitest::answerOpenDialog(QString());
        w.click(w.find<QPushButton>("Laden"));
        QVERIFY(w.editor().saveFolderSearch().running());
    } else {
        dialog = w.load(QString());
    }
    if (armed) {
        QVERIFY(box->shown);
        QCOMPARE(box->text, QString("Ungültiger Datentyp für 'INSTALL_PATH'"));
    }
    // The Load ends at the box: no file dialog, no step of the bar, and no modal window left
    // waiting for an answer.
    QVERIFY(!dialog->shown);
    QCOMPARE(bar.count(), 0);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

// Three by two pixels are enough to see the rule: the bottom-left pixel, here (0, 1), sets the
// colour, and pixels of exactly that colour become transparent. The red one and the one that is
// off by a single step of red stay as they are.
void EditorWindowTest::groundOfTheGroupPicture()
{
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixel(1, 0, qRgb(200, 30, 30));
    picture.setPixel(2, 1, qRgb(254, 255, 255)); // near white is no ground
    const QImage drawn = app::withTransparentGround(picture);
    QCOMPARE(qAlpha(drawn.pixel(0, 1)), 0);
    QCOMPARE(qAlpha(drawn.pixel(0, 0)), 0);
    QCOMPARE(drawn.pixel(1, 0), qRgb(200, 30, 30));
    QCOMPARE(drawn.pixel(2, 1), qRgb(254, 255, 255));

    // The ground is whatever colour the bottom-left pixel has.
    picture.fill(Qt::blue);
    // Now the white pixel is the exception on a blue ground. It must stay opaque, which shows that
    // white is not treated in a special way.
    picture.setPixel(0, 0, qRgb(255, 255, 255));
    const QImage blue = app::withTransparentGround(picture);
    QCOMPARE(qAlpha(blue.pixel(2, 0)), 0);
    QCOMPARE(blue.pixel(0, 0), qRgb(255, 255, 255));
}

// The picture labels are empty at first and get their pixmap when their page is shown. Help is the
// page in front at the start, so no picture is needed until a page is turned.
void EditorWindowTest::picturesDecodedWhenTheirPageShows()
{
    Window w;
    auto pixmapOf = [&w](const char* name) { return w.find<QLabel>(name)->pixmap(); };
    for (const char* name : {"PicA", "PicD", "PicM", "PicZ", "Image1"})
        QVERIFY2(pixmapOf(name).isNull(), name);

    const std::pair<const char*, const char*> pages[] = {
        {"Fighter", "PicA"}, {"Thief", "PicD"}, {"Monk", "PicM"}, {"Mage", "PicZ"}, {"Others", "Image1"}};
    // The pages are turned in tab order, and each picture is looked at right after its own page
    // came up.
    for (const auto& [caption, name] : pages) {
        w.showPage(caption);
        QVERIFY2(!pixmapOf(name).isNull(), name);
    }
    // The group picture's ground is see-through, the portraits are whole.
    const QImage group = pixmapOf("Image1").toImage();
    // The bottom-left pixel is the one that sets the ground's colour, so it must be transparent
    // itself.
    QCOMPARE(qAlpha(group.pixel(0, group.height() - 1)), 0);
    QVERIFY(!pixmapOf("PicA").hasAlpha());
}

void EditorWindowTest::keysForTheCommands()
{
    fixtures::TempDir dir;
    const SavegameBuilder builder = SavegameBuilder().title("Im Moor");
    const QString path = uitest::writeSavegame(dir, builder);
    Window w;
    // The keys are sent directly and not through w.load(), so the search for the savegame folders
    // is waited for here.
    QVERIFY(w.waitForSaveFolders());

    // Ctrl+O from a field opens the dialog as Load does.
    w.showPage("Thief");
    w.click(w.field("EP2"));
    auto dialog = uitest::answerOpenDialog(path);
    // keyClick() delivers the key to the widget named, focus or not. The check makes sure that the
    // case tested is the one a player meets, a field that is being edited.
    QVERIFY(QApplication::focusWidget() == w.field("EP2"));
    QTest::keyClick(w.field("EP2"), Qt::Key_O, Qt::ControlModifier);
    QVERIFY(dialog->shown);
    QCOMPARE(w.caption(), QString("Duskmoor - Im Moor"));

    // Ctrl+S from the field just typed into saves what it holds.
    QVERIFY(w.activate());
    w.showPage("Thief");
    w.typeInto("ST2", "20");
    QVERIFY(QApplication::focusWidget() == w.field("ST2"));
    // The field is not left before the key, so the shortcut itself has to take in the typed text.
    // Reading the file in a second window shows that the 20 was written and not just displayed.
    QTest::keyClick(w.field("ST2"), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!w.find<QPushButton>("Speichern")->isEnabled());
    uitest::Window again;
    again.load(path);
    QCOMPARE(again.text("ST2"), QString("20"));

    // F1: the Help page, with the focus in its text.
    QVERIFY(w.activate());
    w.showPage("Fighter");
    w.click(w.field("EP1"));
    QVERIFY(QApplication::focusWidget() == w.field("EP1"));
    QTest::keyClick(w.field("EP1"), Qt::Key_F1);
    QCOMPARE(w.currentPage(), QString("Hilfe"));
    // The focus moves along with the page, so that the arrow keys scroll the text at once.
    QCOMPARE(w.focusName(), QString("HilfeText"));

    // The buttons keep their captions; the keys are in their tooltips.
    QCOMPARE(w.find<QPushButton>("Laden")->text(), QString("Load"));
    QCOMPARE(w.find<QPushButton>("Speichern")->text(), QString("Save"));
    // The key's name is made by Qt for the platform it runs on and closes the tooltip in brackets,
    // so the test holds where the key is written differently.
    QVERIFY2(w.find<QPushButton>("Laden")->toolTip().endsWith(QKeySequence(Qt::CTRL | Qt::Key_O).toString(QKeySequence::NativeText) + ")"),
             qPrintable(w.find<QPushButton>("Laden")->toolTip()));
    QVERIFY2(w.find<QPushButton>("Speichern")->toolTip().endsWith(QKeySequence(Qt::CTRL | Qt::Key_S).toString(QKeySequence::NativeText) + ")"),
             qPrintable(w.find<QPushButton>("Speichern")->toolTip()));
}

void EditorWindowTest::keysTurnThePages_data()
{
    // A row gives the control that has the focus, the key with its modifiers as plain ints, and
    // the page and control where the player must end up.
    QTest::addColumn<QString>("from"); // the control with the focus
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("focus");

    const int ctrl = Qt::ControlModifier;
    const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::newRow("Ctrl+Tab") << "EP1" << int(Qt::Key_Tab) << ctrl << "Dieb" << "EP2";
    QTest::newRow("Ctrl+PgDown") << "EP1" << int(Qt::Key_PageDown) << ctrl << "Dieb" << "EP2";
    // Shift turns Tab into a key of its own in Qt, Key_Backtab, so the row sends that one with
    // both modifiers.
    QTest::newRow("Ctrl+Shift+Tab") << "EP2" << int(Qt::Key_Backtab) << ctrlShift << "Abenteurer" << "EP1";
    QTest::newRow("Ctrl+PgUp") << "EP2" << int(Qt::Key_PageUp) << ctrl << "Abenteurer" << "EP1";
    // From outside the pages the current page counts: the test shows the Thief's page for "Laden",
    // so the next is the Monk's, and the focus goes into its first field.
    QTest::newRow("from Load") << "Laden" << int(Qt::Key_PageDown) << ctrl << "Moench" << "EP3";
    QTest::newRow("from the companions") << "KA5" << int(Qt::Key_Tab) << ctrl << "Hilfe" << "HilfeText";
    // Nothing is loaded, so Help is the last page, and going on from it leads back to the
    // Fighter's. The row after this one goes the same way in the other direction.
    QTest::newRow("from Help, around") << "HilfeText" << int(Qt::Key_Tab) << ctrl << "Abenteurer" << "EP1";
    QTest::newRow("back around") << "EP1" << int(Qt::Key_PageUp) << ctrl << "Hilfe" << "HilfeText";
}

void EditorWindowTest::keysTurnThePages()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, page);
    QFETCH(QString, focus);

    Window w;
    // Which page to show before the control can take the focus, as a widget on a hidden page
    // cannot have it.
    const QMap<QString, QString> pageOf{{"EP1", "Fighter"}, {"EP2", "Thief"}, {"KA5", "Others"},
                                        {"HilfeText", "Help"}, {"Laden", "Thief"}};
    w.showPage(pageOf.value(from));
    auto* start = w.find<QWidget>(from);
    // The focus is set directly and then checked, since the key is sent to this widget and a start
    // without focus would test something else.
    start->setFocus(Qt::TabFocusReason);
    QVERIFY(start->hasFocus());
    QTest::keyClick(start, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(w.currentPage(), page);
    QCOMPARE(w.focusName(), focus);
}

void EditorWindowTest::restTellsWhatItChanged()
{
    fixtures::TempDir dir;
    Window w;
    w.load(uitest::writeSavegame(
        dir, SavegameBuilder().stat(3, StatCode::KA, 40).stat(3, StatCode::KG, 95).stat(3, StatCode::WA, 10)
                 .stat(3, StatCode::WG, 60).stat(5, StatCode::KA, 38).stat(5, StatCode::KG, 52)));
    auto* note = w.find<app::SaveNote>("SaveNote");

    w.showPage("Others");
    w.click(w.find<QPushButton>("Rasten5"));
    QVERIFY(note->isVisible());
    QCOMPARE(note->accessibleName(), QString("Hadro hat gerastet"));
    // Names only what changed, with the label's letters and not the field's: KA is shown as CO.
    // The Monk's note lists two changes, as both of his values rose.
    QCOMPARE(note->accessibleDescription(), QString("CO 38 auf 52"));
    // The role is what lets a screen reader treat the label as a message and not as a fixed text.
    QCOMPARE(QAccessible::queryAccessibleInterface(note)->role(), QAccessible::Notification);

    w.showPage("Monk");
    w.click(w.find<QPushButton>("Rasten3"));
    QCOMPARE(note->accessibleName(), QString("Monk hat gerastet"));
    QCOMPARE(note->accessibleDescription(), QString("CO 40 auf 95, MP 10 auf 60"));
    // The next edit takes the note away, as it takes Save's.
    w.typeInto("EP3", "5");
    QVERIFY(!note->isVisible());
}

void EditorWindowTest::backupsShowTheirTimeWhole()
{
    fixtures::TempDir dir;
    Window w;
    w.load(uitest::writeSavegame(dir, SavegameBuilder()));
    // Two saves with different values make two backups. The load after each Save is needed because
    // the fields take edits again only once the savegame is loaded anew.
    for (const char* value : {"5", "6"}) {
        w.typeInto("EP1", value);
        w.clickSave();
        w.load(QString::fromStdString(w.globals().SaveFileName));
    }
    w.showPage("Sicherungen");
    auto* list = w.find<QTreeView>("BackupList");
    QVERIFY(list != nullptr);
    QVERIFY(list->model()->rowCount() >= 2);
    for (int i = 0; i < list->model()->rowCount(); ++i) {
        const QString made = list->model()->index(i, 0).data().toString();
        // The colon stands between hours and minutes, so its presence shows that the text includes
        // the time and that the width below is measured for the full entry.
        QVERIFY(made.contains(':'));
        // The cell draws its text inside a margin on either side.
        const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        // The text's width plus the margin on both sides must fit the first column; anything wider
        // would be cut off in the cell.
        QVERIFY2(list->fontMetrics().horizontalAdvance(made) + 2 * margin <= list->columnWidth(0), qPrintable(made));
    }
}

void EditorWindowTest::focusStaysWhereARestoreStarted()
{
    fixtures::TempDir dir;
    Window w;
    // The player is the Thief, so an ordinary Load turns to his page. That makes the check at the
    // end meaningful: staying on the Backups page has to be done on purpose.
    w.load(uitest::writeSavegame(dir, SavegameBuilder().playerPlays(2)));
    w.typeInto("EP1", "5");
    w.clickSave();
    w.showPage("Sicherungen");
    auto* list = w.find<QTreeView>("BackupList");
    w.click(list->viewport());
    // The click only brings the focus into the list; Home then chooses the first row, wherever the
    // click landed.
    QTest::keyClick(list, Qt::Key_Home);
    auto* restore = w.find<QPushButton>("Wiederherstellen");
    QVERIFY(restore != nullptr);
    // At most 20 Tabs, so a button that cannot be reached ends in a failed comparison and not in
    // an endless loop.
    for (int guard = 0; QApplication::focusWidget() != restore && guard < 20; ++guard)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), restore);
    uitest::whenModal("QMessageBox", [](QWidget* widget) {
        auto* box = static_cast<QMessageBox*>(widget);
        // Looks for the button by its role, so the handler does not depend on the caption or the
        // language. If no button has such a role, the box is closed, and the test goes on instead
        // of hanging.
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::AcceptRole || box->buttonRole(b) == QMessageBox::YesRole)
                return b->click();
        box->reject();
    });
    QTest::keyClick(restore, Qt::Key_Space);

    // Restored and loaded, the player is still on the Backups page, not on
    // the Thief's page that a Load shows.
    QVERIFY2(w.caption().contains(" - "), qPrintable(w.caption()));
    QCOMPARE(w.currentPage(), QString("Sicherungen"));
    // The window's own record of its focused child, which holds even when the closed box has left
    // the window inactive; the application's focus widget could be null then.
    QWidget* focus = w.editor().focusWidget();
    QVERIFY(focus != nullptr);
    QVERIFY2(w.find<QWidget>("Sicherungen")->isAncestorOf(focus), qPrintable(focus->objectName()));
}

void EditorWindowTest::settingsWrittenOnlyWhenChanged()
{
#ifdef Q_OS_WIN
    QSKIP("a Load of the same folder still writes the settings on Windows");
#endif
    fixtures::TempDir dir;
    fixtures::TempDir other;
    const QString path = uitest::writeSavegame(dir, SavegameBuilder());
    const QString elsewhere = uitest::writeSavegame(other, SavegameBuilder());
    // Called before the window is made and before the file's name is asked for, so that the test
    // and the window work with the same settings, apart from the player's own.
    uitest::keepSettingsApart();
    const QString file = QSettings(QSettings::IniFormat, QSettings::UserScope, "duskmoor", "duskmoor-editor").fileName();
    // Makes a new QFileInfo for each question, because one object may keep the time it has read
    // and would not see a later write.
    const auto written = [&] { return QFileInfo(file).lastModified().toMSecsSinceEpoch(); };
    Window w;
    w.load(path);
    QVERIFY(QFileInfo::exists(file));
    // Made older, so that any write shows in its time.
    QFile(file).setFileTime(QDateTime::fromSecsSinceEpoch(1000000000), QFileDevice::FileModificationTime);
    const qint64 before = written();
    w.load(path);
    QCOMPARE(written(), before);
    // The counterpart to the load before it: a savegame from another folder is something new to
    // remember, so the file must be written.
    w.load(elsewhere);
    QVERIFY(written() != before);
}

// Expands to a main() that makes the application object and runs the slots of the class. The moc
// file is included after it because the class with Q_OBJECT is declared in this source file and
// not in a header.
QTEST_MAIN(EditorWindowTest)
#include "tst_editorwindow.moc"
