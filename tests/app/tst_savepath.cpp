// The window's Save is the save of duskmoor-save's edit: driven through the
// same faults (the folder's flush failing once the new savegame is in place,
// the game renaming its own save into place in the last moment before the
// new file goes in), it ends the same way on disk and says the same words.

#include "app/errorbox.h"
#include "savegame/backup.h"
#include "tests/app/uitest.h"
#include "tests/fixtures/demo.h"
#include "tests/fixtures/skip.h"
#include "tests/fixtures/process.h"

#include <QPushButton>
#include <QTest>

#include <filesystem>

using fixtures::Bytes;
using uitest::Window;

namespace fs = std::filesystem;

class SavePathTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void sameAsTheCommandLine_data();
    void sameAsTheCommandLine();

private:
    std::unique_ptr<fixtures::TempDir> m_noPrefix;
};

namespace {

// How one save ended: on disk and in words.
struct Ending {
    bool saved = false;
    QString message; // as the window shows it
    bool warning = false;
    Bytes file;
    std::vector<Bytes> backups;
    std::size_t entries = 0; // in the savegame's folder
};

void describeFolder(Ending& e, const fixtures::TempDir& dir, const std::string& path)
{
    e.file = fixtures::readFile(path);
    for (const std::string& b : savegame::listBackups(path))
        e.backups.push_back(fixtures::readFile(b));
    e.entries = static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), {}));
}

// The savegame alone in its folder, as it was, and the game's file beside it.
void startOver(const fixtures::TempDir& dir, const std::string& path, const Bytes& original, const Bytes& game)
{
    fs::remove_all(dir.path());
    fs::create_directory(dir.path());
    fixtures::writeFile(path, original);
    fixtures::writeFile(dir.file("game.tmp"), game);
}

} // namespace

void SavePathTest::initTestCase()
{
    m_noPrefix = std::make_unique<fixtures::TempDir>();
    qputenv("WINEPREFIX", QByteArray::fromStdString(m_noPrefix->path()));
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void SavePathTest::cleanup()
{
    uitest::resetBetweenTests();
}

void SavePathTest::sameAsTheCommandLine_data()
{
    QTest::addColumn<QString>("fault");     // for duskmoor-save: NAME=VALUE of its environment
    QTest::addColumn<int>("step");          // for the window: the step of the replace that plays it
    QTest::addColumn<bool>("saved");
    QTest::newRow("the folder's flush fails once the new savegame is in place")
        << QString("DUSKMOOR_FAIL=fsync:3:%1").arg(EIO) << static_cast<int>(savegame::ReplaceStep::Replaced) << true;
    QTest::newRow("the game renames its save into place as the new file goes in")
        << QString("DUSKMOOR_GAME=renameat2:1:") << static_cast<int>(savegame::ReplaceStep::Placing) << false;
}

void SavePathTest::sameAsTheCommandLine()
{
#ifndef DUSKMOOR_FAILCALL
    if (fixtures::requireAll())
        QFAIL("DUSKMOOR_REQUIRE_ALL=1, but no system call can be made to fail in duskmoor-save here");
    QSKIP("no system call can be made to fail in duskmoor-save here");
#else
    QFETCH(QString, fault);
    QFETCH(int, step);
    QFETCH(bool, saved);
    fixtures::TempDir dir;
    const std::string path = dir.file("SAVE0.sav");
    const std::string gameFile = dir.file("game.tmp");
    const Bytes original = fixtures::demoSavegame().build();
    Bytes game = original;
    game[100] ^= 0x5A;
    if (fault.endsWith(':'))
        fault += QString::fromStdString(gameFile);

    // duskmoor-save edit SAVE0.sav ST3=12, the fault played in its system calls.
    startOver(dir, path, original, game);
    const fixtures::TempDir logs;
    const fixtures::Program cli{
        .path = DUSKMOOR_SAVE,
        .args = {"edit", path, "ST3=12"},
        .env = {{"LD_PRELOAD", DUSKMOOR_FAILCALL},
                {"ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS").toStdString() + ":verify_asan_link_order=0"},
                {fault.section('=', 0, 0).toStdString(), fault.section('=', 1).toStdString()}},
        .err = logs.file("stderr.txt")};
    const fixtures::Ran ran = fixtures::runProgram(cli);
    QVERIFY2(ran.started, ran.failure.c_str());
    Ending byCli;
    byCli.saved = ran.code == 0;
    QString said = QString::fromStdString(fixtures::readText(cli.err)).trimmed();
    byCli.warning = said.startsWith("duskmoor-save: warning: ");
    said.remove(0, byCli.warning ? 24 : 15);
    byCli.message = app::withFullStop(said);
    describeFolder(byCli, dir, path);

    // The window: Load, type 12 into the Monk's Strength, Save.
    startOver(dir, path, original, game);
    Window w;
    w.load(QString::fromStdString(path));
    w.showPage("Monk");
    w.typeInto("ST3", "12");
    const auto playedAt = static_cast<savegame::ReplaceStep>(step);
    w.editor().session().setReplaceHook([&](savegame::ReplaceStep now) {
        if (now != playedAt)
            return std::error_code{};
        if (playedAt == savegame::ReplaceStep::Replaced)
            return std::error_code(EIO, std::generic_category());
        fs::rename(gameFile, path);
        return std::error_code{};
    });
    const auto box = uitest::expectErrorBox();
    w.clickSave();
    Ending byWindow;
    byWindow.saved = !w.find<QPushButton>("Speichern")->isEnabled();
    byWindow.message = box->text;
    byWindow.warning = box->icon == QMessageBox::Warning;
    describeFolder(byWindow, dir, path);

    QCOMPARE(byCli.saved, saved);
    QCOMPARE(byWindow.saved, saved);
    QVERIFY(box->shown);
    QCOMPARE(byWindow.message, byCli.message);
    QCOMPARE(byWindow.warning, byCli.warning);
    QCOMPARE(byWindow.warning, saved);
    QVERIFY(byWindow.message.contains(QString::fromStdString(path)));
    QVERIFY(byWindow.file == byCli.file);
    QVERIFY(byWindow.backups == byCli.backups);
    QCOMPARE(byWindow.entries, byCli.entries);
    if (saved) {
        QVERIFY(byWindow.file != original);
        QVERIFY(byWindow.backups == std::vector<Bytes>{original});
    } else {
        QVERIFY(byWindow.file == game);
        QVERIFY(byWindow.backups.empty());
    }
#endif
}

QTEST_MAIN(SavePathTest)
#include "tst_savepath.moc"
