// The error box: the message with its full stop, the application's title as
// caption, the error icon and one OK button; shown for whatever a handler throws.

#include "app/language.h"
#include "app/errorbox.h"
#include "base/errors.h"
#include "savegame/format.h"
#include "tests/app/uitest.h"

#include <QTest>

// Checks the wording and look of the error box from the helpers up to the whole path. Two
// table-driven tests call the text helpers directly: one completes a message with its full stop,
// the other derives a title from a program path. The third throws inside app::guarded and compares
// the box recorded by uitest with the expected text, caption, icon and button count. Qt Test pairs
// each test with its _data slot by name and runs it once per row, so the column names must match
// the QFETCH names.
class ErrorBoxTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void fullStop_data();
    void fullStop();
    void titleFromExecutable_data();
    void titleFromExecutable();
    void boxForAThrownError_data();
    void boxForAThrownError();
};

void ErrorBoxTest::cleanup()
{
    // Qt Test calls this after every row, so what one row sets up, such as the language, is not
    // left to the next.
    uitest::resetBetweenTests();
}

void ErrorBoxTest::fullStop_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Fehler bei Bereichsprüfung" << "Fehler bei Bereichsprüfung.";
    QTest::newRow("full stop") << "Nothing was written." << "Nothing was written.";
    // A message ending in a quote stays as it is; the registry rows further down rely on this too.
    QTest::newRow("closing quote") << "Ungültiger Datentyp für 'INSTALL_PATH'"
                                   << "Ungültiger Datentyp für 'INSTALL_PATH'";
    QTest::newRow("exclamation mark") << "Stop!" << "Stop!";
    QTest::newRow("closing parenthesis") << "(see above)" << "(see above)";
    QTest::newRow("blank") << "trailing " << "trailing ";
    // This row and the next pin the boundary: '-' is 0x2D, '.' is 0x2E and '/' is 0x2F, so only
    // the slash gets a full stop.
    QTest::newRow("hyphen, below the full stop") << "a-" << "a-";
    QTest::newRow("slash, above the full stop") << "a/" << "a/.";
    QTest::newRow("digit") << "code 7" << "code 7.";
    QTest::newRow("umlaut") << "Größe" << "Größe.";
    // An empty message has no last character to look at, yet still yields a lone full stop.
    QTest::newRow("empty") << "" << ".";
}

void ErrorBoxTest::fullStop()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(app::withFullStop(message), shown);
}

void ErrorBoxTest::titleFromExecutable_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("Linux program") << "/usr/local/bin/duskmoor-editor" << "duskmoor-editor";
    // The first letter keeps its case and the rest become lower case: DUSKMOOR-EDITOR.EXE loses
    // .EXE and gives Duskmoor-editor.
    QTest::newRow("Windows program") << "C:/Spiele/Editor/DUSKMOOR-EDITOR.EXE" << "Duskmoor-editor";
    QTest::newRow("up to the first full stop") << "/opt/char.edit.v2.exe" << "char";
    QTest::newRow("mixed case") << "/x/DuskMoorEdit" << "Duskmooredit";
    QTest::newRow("first letter lower, others upper") << "/x/dUSKMOOR.EXE" << "duskmoor";
    // Cutting at the first full stop leaves nothing here, so the title is empty.
    QTest::newRow("name starts with a full stop") << "/x/.hidden" << "";
}

void ErrorBoxTest::titleFromExecutable()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(app::titleFromExecutable(path), title);
}

void ErrorBoxTest::boxForAThrownError_data()
{
    // The number selects a case of the switch in boxForAThrownError; one without a case there
    // throws an int.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("detail");
    // Ends in a parenthesis, so no full stop follows; the offset matches the 1234 passed to
    // FormatError.
    const QString detail = "the Fighter's record at offset 1234 runs past the end of 'SAVE3.sav' (size 1300)";
    QTest::newRow("range") << 0 << true << "Fehler bei Bereichsprüfung." << "";
    QTest::newRow("overflow") << 1 << true << "Integerüberlauf." << "";
    QTest::newRow("registry type") << 2 << true << "Ungültiger Datentyp für 'INSTALL_PATH'" << "";
    QTest::newRow("not an std::exception") << 4 << true << "Unbekannter Fehler." << "";
    QTest::newRow("range, English") << 0 << false << "Range check error." << "";
    QTest::newRow("overflow, English") << 1 << false << "Integer overflow." << "";
    QTest::newRow("registry type, English") << 2 << false << "Invalid data type for 'INSTALL_PATH'" << "";
    QTest::newRow("file access") << 3 << false << "Cannot open 'SAVE3.sav' for writing: permission denied." << "";
    QTest::newRow("not an std::exception, English") << 4 << false << "Unknown error." << "";
    // The reason stands in the box's text, where it is read and spoken (no
    // full stop after the closing parenthesis).
    QTest::newRow("savegame format") << 5 << true << "Fehler bei Bereichsprüfung: " + detail << detail;
    QTest::newRow("savegame format, English") << 5 << false << "Range check error: " + detail << detail;
}

void ErrorBoxTest::boxForAThrownError()
{
    QFETCH(int, kind);
    QFETCH(bool, german);
    QFETCH(QString, text);
    QFETCH(QString, detail);
    // Must precede the throw, as the expected text depends on the language.
    app::useLanguage(german ? base::Language::German : base::Language::English);
    uitest::Window w;
    bool after = false;
    // Set up before the throw so that the box is caught; its fields are read afterwards.
    const auto box = uitest::expectErrorBox();
    app::guarded([&] {
        switch (kind) {
        case 0: throw base::RangeError();
        case 1: throw base::OverflowError();
        case 2: throw base::RegistryTypeError("INSTALL_PATH");
        case 3: throw base::FileAccessError("Cannot open 'SAVE3.sav' for writing: permission denied");
        case 5: throw savegame::FormatError(detail.toStdString(), 1234);
        // Kind 4 lands here: an int has no what() to show, so the general text is expected.
        default: throw 42;
        }
        // Reached only if nothing was thrown, so a false value proves the handler was left at the
        // throw.
        after = true;
    });
    // QVERIFY returns on failure, so the fields below are compared only once a box has appeared.
    QVERIFY(box->shown);
    QVERIFY(!after);
    QCOMPARE(box->text, text);
    // The column feeds the exception; the box's own detail field must stay empty even for format
    // errors.
    QCOMPARE(box->detail, QString());
    // This program is tst_errorbox.
    QCOMPARE(box->caption, QString("tst_errorbox"));
    QCOMPARE(box->icon, QMessageBox::Critical);
    QCOMPARE(box->buttons, 1);
}

QTEST_MAIN(ErrorBoxTest)
#include "tst_errorbox.moc"
