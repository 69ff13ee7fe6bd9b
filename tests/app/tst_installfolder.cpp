// The game's install folder read from a Wine prefix's registry file, and the
// savegame folder the open dialog starts in.

#include "platform/errors.h"
#include "platform/installfolder.h"
#include "platform/paths.h"
#include "tests/fixtures/savegamebuilder.h"

#include <QTest>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// Builds small Wine prefixes on disk, points the environment at them and checks what
// platform::readInstallPath and platform::savegameFolder make of them. Each row of
// registryRules_data holds registry text and the expected outcome; registryRules writes that text
// through makePrefix, sets WINEPREFIX and then calls both functions. prefixFromHome covers the
// fallback through HOME. The tests share the process environment, so a variable set by one is
// still seen by the next unless it is put back or removed.
class InstallFolderTest : public QObject {
    Q_OBJECT

private slots:
    void registryRules_data();
    void registryRules();
    void prefixFromHome();
};

namespace {

// A prefix with drives C: and D: and a few folders, and `registry` as its
// system.reg (none when null).
void makePrefix(const fs::path& prefix, const QString& registry)
{
    fs::create_directories(prefix / "dosdevices");
    fs::create_directories(prefix / "drive_c/Games/Duskmoor/SAVE");
    fs::create_directories(prefix / "drive_c/Spiele/Moor/save");
    fs::create_directories(prefix / "drive_d/Duskmoor");
    fs::create_directory_symlink("../drive_c", prefix / "dosdevices/c:");
    fs::create_directory_symlink("../drive_d", prefix / "dosdevices/d:");
    if (registry.isNull())
        return;
    std::ofstream(prefix / "system.reg", std::ios::binary)
        << "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n"
        << "[Software\\\\Classes\\\\.sav] 1700000000\n#time=1d9f0e0e0e0e0e0\n@=\"savfile\"\n\n"
        << registry.toStdString() << "\n";
}

// The doubled escapes leave two backslashes in the file, the way system.reg writes one in a key
// name. The #time line stands between the key and its values, so a reader must skip it; key64
// leaves it out to cover the other form.
QString key32(const QString& values)
{
    return "[Software\\\\Wow6432Node\\\\Corvant\\\\DUSKMOOR] 1700000000\n#time=1d9f0e0e0e0e0e0\n" + values + "\n";
}

QString key64(const QString& values)
{
    return "[Software\\\\Corvant\\\\DUSKMOOR] 1700000000\n" + values + "\n";
}

} // namespace

// Null and empty strings mean different things here: QString() expects no result at all, ""
// expects a result that is an empty path. An empty path still gives a folder, SAVE at the root of
// drive C:. Rows with typeError set leave both columns null, since the test returns before reading
// them.
void InstallFolderTest::registryRules_data()
{
    QTest::addColumn<QString>("registry");    // null: no system.reg
    QTest::addColumn<QString>("installPath"); // null: no key
    QTest::addColumn<QString>("folder");      // below the prefix
    QTest::addColumn<bool>("typeError");

    const QString games = R"("INSTALL_PATH"="C:\\Games\\Duskmoor")";
    QTest::newRow("no registry file") << QString() << QString() << QString() << false;
    QTest::newRow("no key") << QString("[Software\\\\Corvant\\\\OTHER] 1\n" + games) << QString() << QString()
                            << false;
    QTest::newRow("32-bit view") << key32(games) << R"(C:\Games\Duskmoor)" << "drive_c/Games/Duskmoor/SAVE"
                                 << false;
    QTest::newRow("64-bit view") << key64(games) << R"(C:\Games\Duskmoor)" << "drive_c/Games/Duskmoor/SAVE"
                                 << false;
    // The 64-bit key comes first in the file and names D:, yet C: is expected: the view decides,
    // not the order in the file.
    QTest::newRow("32-bit view before 64-bit") << key64(R"("INSTALL_PATH"="D:\\Duskmoor")") + key32(games)
                                               << R"(C:\Games\Duskmoor)" << "drive_c/Games/Duskmoor/SAVE" << false;
    // An existing 32-bit key settles the matter even without the value: the path is empty, and the
    // good path in the 64-bit key is not used.
    QTest::newRow("32-bit key without the value")
        << key32(R"("Version"="1.0")") + key64(games) << "" << "drive_c/SAVE" << false;
    // A key that appears just as the parent of a subkey counts as present, so the path is empty
    // instead of missing.
    QTest::newRow("key with subkeys only") << QString("[Software\\\\Corvant\\\\DUSKMOOR\\\\Patches] 1\n\"a\"=\"b\"\n")
                                           << "" << "drive_c/SAVE" << false;
    QTest::newRow("names ignore case") << QString("[SOFTWARE\\\\wow6432node\\\\corvant\\\\Duskmoor] 1\n"
                                                  R"("Install_Path"="c:\\games\\duskmoor")")
                                       << R"(c:\games\duskmoor)" << "drive_c/Games/Duskmoor/SAVE" << false;
    QTest::newRow("folders matched ignoring case")
        << key32(R"("INSTALL_PATH"="C:\\SPIELE\\MOOR")") << R"(C:\SPIELE\MOOR)" << "drive_c/Spiele/Moor/save"
        << false;
    QTest::newRow("other drive") << key32(R"("INSTALL_PATH"="D:\\Duskmoor")") << R"(D:\Duskmoor)"
                                 << "drive_d/Duskmoor/SAVE" << false;
    QTest::newRow("trailing backslash") << key32(R"("INSTALL_PATH"="C:\\Games\\")") << R"(C:\Games\)"
                                        << "drive_c/Games/SAVE" << false;
    QTest::newRow("empty text") << key32(R"("INSTALL_PATH"="")") << "" << "drive_c/SAVE" << false;
    // \xfc becomes ü and \" a plain quote; the text ends at \0, so C:\Other is dropped.
    QTest::newRow("escapes, up to the first NUL")
        << key32(R"("INSTALL_PATH"="C:\\D\xfcster\"Moor\"\0C:\\Other")") << "C:\\Düster\"Moor\""
        << "drive_c/Düster\"Moor\"/SAVE" << false;
    QTest::newRow("expandable text taken literally")
        << key32(R"("INSTALL_PATH"=str(2):"%ProgramFiles%\\Duskmoor")") << R"(%ProgramFiles%\Duskmoor)"
        << "drive_c/%ProgramFiles%/Duskmoor/SAVE" << false;
    // The bytes are UTF-16 with the low byte first: 44,00 is D, 3a,00 a colon, 5c,00 a backslash.
    // The list runs on after the backslash at the line's end, and the closing 00,00 is the NUL,
    // which is not part of the path.
    QTest::newRow("text stored as hex") << key32("\"INSTALL_PATH\"=hex(2):44,00,3a,00,5c,00,\\\n"
                                                 "  44,00,75,00,73,00,6b,00,6d,00,6f,00,6f,00,72,00,00,00")
                                        << R"(D:\Duskmoor)" << "drive_d/Duskmoor/SAVE" << false;
    QTest::newRow("empty binary") << key32(R"("INSTALL_PATH"=hex:)") << "" << "drive_c/SAVE" << false;
    QTest::newRow("dword") << key32(R"("INSTALL_PATH"=dword:00000001)") << QString() << QString() << true;
    // The bytes 43,3a would read as "C:" in ASCII, but plain binary with content is refused; the
    // row above shows that binary without content passes as an empty path.
    QTest::newRow("binary") << key32(R"("INSTALL_PATH"=hex:43,3a)") << QString() << QString() << true;
    QTest::newRow("multi-string") << key32(R"("INSTALL_PATH"=str(7):"C:\\Games\0")") << QString() << QString()
                                  << true;
    // Wine writes a string of any type as quoted text when it ends in a NUL:
    // even an empty one holds that NUL, so it is no empty value.
    QTest::newRow("empty multi-string") << key32(R"("INSTALL_PATH"=str(7):"")") << QString() << QString() << true;
    QTest::newRow("empty expandable text") << key32(R"("INSTALL_PATH"=str(2):"")") << "" << "drive_c/SAVE" << false;
}

void InstallFolderTest::registryRules()
{
    QFETCH(QString, registry);
    QFETCH(QString, installPath);
    QFETCH(QString, folder);
    QFETCH(bool, typeError);

    fixtures::TempDir dir;
    const fs::path prefix = platform::toPath(dir.path()) / "prefix";
    makePrefix(prefix, registry);
    qputenv("WINEPREFIX", QByteArray::fromStdString(platform::fromPath(prefix)));

    if (typeError) {
        // Both functions must report the wrong type themselves; a version of savegameFolder that
        // swallowed the error and returned nothing would fail here.
        for (const auto& read : {platform::readInstallPath, platform::savegameFolder}) {
            try {
                read();
                QFAIL("no error");
            } catch (const platform::RegistryTypeError& e) {
                QCOMPARE(QString::fromUtf8(e.what()), QString("Ungültiger Datentyp für 'INSTALL_PATH'"));
            }
        }
        return;
    }
    const std::optional<std::string> path = platform::readInstallPath();
    const std::optional<std::string> found = platform::savegameFolder();
    // Compares presence before content, so an empty path is not mistaken for a missing one.
    QCOMPARE(path.has_value(), !installPath.isNull());
    QCOMPARE(found.has_value(), !folder.isNull());
    if (path)
        QCOMPARE(QString::fromStdString(*path), installPath);
    if (found) {
        // Several expected folders, such as drive_c/SAVE, are never created, and fs::canonical
        // would throw on them; weakly_canonical resolves the part that exists and appends the
        // rest. The result must therefore name drive_c itself, not the dosdevices link.
        const fs::path expected = fs::weakly_canonical(prefix / platform::toPath(folder.toStdString()));
        QCOMPARE(QString::fromStdString(*found), QString::fromStdString(platform::fromPath(expected)));
    }
}

// Without WINEPREFIX the prefix is ~/.wine.
void InstallFolderTest::prefixFromHome()
{
    fixtures::TempDir dir;
    const fs::path home = platform::toPath(dir.path());
    makePrefix(home / ".wine", key32(R"("INSTALL_PATH"="C:\\Games\\Duskmoor")"));
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(dir.path()));
    // registryRules leaves WINEPREFIX set to its own prefix, which would hide the fallback to
    // HOME.
    qunsetenv("WINEPREFIX");
    const std::optional<std::string> found = platform::savegameFolder();
    // Put back before the checks, because a failing QVERIFY returns at once and would leave HOME
    // pointing at the temporary folder.
    qputenv("HOME", oldHome);
    QVERIFY(found.has_value());
    QCOMPARE(QString::fromStdString(*found),
             QString::fromStdString(platform::fromPath(fs::canonical(home / ".wine/drive_c/Games/Duskmoor/SAVE"))));
}

// Creates a QCoreApplication without any GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(InstallFolderTest)
#include "tst_installfolder.moc"
