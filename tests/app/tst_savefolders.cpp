// The open dialog on a home folder laid out as Wine and the launchers lay
// theirs out: it starts in the folder the player's savegames are in, and
// every SAVE folder found stands in its sidebar under a name a player knows.

#include "app/savefolders.h"
#include "app/settings.h"
#include "app/teditor.h"
#include "platform/paths.h"
#include "tests/app/uitest.h"
#include "tests/fixtures/demo.h"
#include "tests/fixtures/wineprefix.h"

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

namespace fs = std::filesystem;

namespace {

// A prefix whose registry names C:\Games\Duskmoor (when `withKey`), with one
// savegame written `hoursAgo` in its SAVE folder (none for a negative age).
fs::path makePrefix(const fs::path& prefix, bool withKey, int hoursAgo)
{
    const fixtures::WinePrefix wine(prefix);
    const fs::path save = wine.folder("drive_c/Games/Duskmoor/SAVE");
    if (withKey)
        wine.writeInstallPath(R"(C:\Games\Duskmoor)");
    else
        wine.writeRegistry("");
    if (hoursAgo >= 0) {
        fixtures::demoSavegame().write(platform::fromPath(save / "SAVE1.sav"));
        fs::last_write_time(save / "SAVE1.sav", fs::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
    }
    return fs::canonical(save);
}

// A path as the dialog names it, with Qt's separators.
QString qpath(const fs::path& p)
{
    return QDir::fromNativeSeparators(QString::fromStdString(platform::fromPath(p)));
}

// What the dialog showed: its folder, the sidebar's places as
// "label=folder", those whose names the sidebar cuts, and the folder it marks.
struct Seen {
    bool shown = false;
    QString directory;
    QStringList places;
    QStringList cut;
    QStringList marked;
    QStringList history;
};

// Qt's own settings, where its file dialog keeps its state unless told
// otherwise: on Windows the registry.
QSettings qtSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "QtProject");
}

bool qtSettingsExist()
{
#ifdef Q_OS_WIN
    return QSettings("HKEY_CURRENT_USER\\Software", QSettings::NativeFormat).childGroups().contains("QtProject");
#else
    return QFile::exists(qtSettings().fileName());
#endif
}

QVariantMap everything(QSettings&& settings)
{
    QVariantMap all;
    for (const QString& key : settings.allKeys())
        all.insert(key, settings.value(key));
    return all;
}

} // namespace

class SaveFoldersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsWhereTheSavegamesAre_data();
    void startsWhereTheSavegamesAre();
    void startsInTheLastSavegamesFolderWhenNothingIsFound();
    void opensWhileTheSearchStillRuns();
    void keepsTheDialogsStateInItsOwnFile_data();
    void keepsTheDialogsStateInItsOwnFile();
    void keysReachEveryPlaceAndTheOneFile();
    void settingsNeverWrittenThroughAnotherUsersLinks();

private:
    std::shared_ptr<Seen> pressLoad(uitest::Window& w);

    std::unique_ptr<fixtures::TempDir> m_dir;
    fs::path m_home;
};

void SaveFoldersTest::initTestCase()
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    m_dir = std::make_unique<fixtures::TempDir>();
    // UTF-8 through platform::toPath: a plain narrow literal would be read in
    // Windows' ANSI code page and name another folder.
    m_home = platform::toPath(m_dir->path() + "/home Ü");
    // The home folder the launchers are looked for in: nothing of the
    // machine's own.
    qputenv("HOME", QByteArray::fromStdString(platform::fromPath(m_home)));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(platform::fromPath(m_home / ".config")));
    qunsetenv("WINEPREFIX");
    QStandardPaths::setTestModeEnabled(true);
    uitest::keepSettingsApart();
}

void SaveFoldersTest::init()
{
    fs::remove_all(m_home);
    fs::create_directories(m_home);
    QSettings(QSettings::IniFormat, QSettings::UserScope, "duskmoor", "duskmoor-editor").clear();
}

void SaveFoldersTest::cleanup()
{
    app::SaveFolderSearch::setDiscoverForTests({});
    uitest::resetBetweenTests();
}

std::shared_ptr<Seen> SaveFoldersTest::pressLoad(uitest::Window& w)
{
    if (!w.waitForSaveFolders())
        QTest::qFail("the search for the SAVE folders did not end", __FILE__, __LINE__);
    auto seen = std::make_shared<Seen>();
    uitest::whenModal("QFileDialog", [seen](QWidget* widget) {
        auto* dialog = static_cast<QFileDialog*>(widget);
        seen->shown = true;
        seen->directory = dialog->directory().absolutePath();
        seen->history = dialog->history();
        if (auto* sidebar = dialog->findChild<QListView*>("sidebar")) {
            const QAbstractItemModel* model = sidebar->model();
            for (int row = 0; row < model->rowCount(); ++row) {
                const QModelIndex index = model->index(row, 0);
                const QString label = index.data(Qt::DisplayRole).toString();
                seen->places << label + "=" + index.data(Qt::UserRole + 1).toUrl().toLocalFile();
                // What the name needs, icon and margins included, against
                // what the list gives it.
                if (sidebar->sizeHintForIndex(index).width() > sidebar->viewport()->width())
                    seen->cut << label;
            }
            for (const QModelIndex& index : sidebar->selectionModel()->selectedIndexes())
                seen->marked << index.data(Qt::UserRole + 1).toUrl().toLocalFile();
        }
        dialog->reject();
    });
    w.click(w.find<QPushButton>("Laden"));
    w.activate();
    return seen;
}

void SaveFoldersTest::startsWhereTheSavegamesAre_data()
{
    QTest::addColumn<int>("wine");   // savegame age in hours; -1 none; -2 no key
    QTest::addColumn<int>("steam");
    QTest::addColumn<int>("lutris");
    QTest::addColumn<QString>("start");
    QTest::newRow("the registry's folder holds savegames") << 30 << 2 << 5 << "wine";
    QTest::newRow("no key: the newest savegame") << -2 << 9 << 3 << "lutris";
    QTest::newRow("key without savegames: the newest savegame") << -1 << 1 << 3 << "steam";
    QTest::newRow("no savegames anywhere: the registry's folder") << -1 << -1 << -1 << "wine";
}

void SaveFoldersTest::startsWhereTheSavegamesAre()
{
#ifdef Q_OS_WIN
    QSKIP("Wine prefixes and launchers are looked for on Linux; the core's tests try Windows' own places");
#endif
    QFETCH(int, wine);
    QFETCH(int, steam);
    QFETCH(int, lutris);
    QFETCH(QString, start);
    const fs::path wineSave = makePrefix(m_home / ".wine", wine != -2, wine);
    const fs::path steamSave = makePrefix(m_home / ".local/share/Steam/steamapps/compatdata/1234/pfx", true, steam);
    std::ofstream(m_home / ".local/share/Steam/steamapps/appmanifest_1234.acf")
        << "\"AppState\"\n{\n\t\"appid\"\t\t\"1234\"\n\t\"name\"\t\t\"Duskmoor: Die R\u00fcckkehr ins Moor\"\n}\n";
    fs::create_directories(m_home / ".config/lutris/games");
    const fs::path lutrisPrefix = m_home / "Spiele/düster moor";
    std::ofstream(m_home / ".config/lutris/games/duskmoor-1700000000.yml")
        << "game:\n  prefix: " << platform::fromPath(lutrisPrefix) << "\nrunner: wine\n";
    const fs::path lutrisSave = makePrefix(lutrisPrefix, true, lutris);

    uitest::Window w;
    const auto seen = pressLoad(w);
    QVERIFY(seen->shown);
    const fs::path expected = start == "wine" ? wineSave : start == "steam" ? steamSave : lutrisSave;
    QCOMPARE(seen->directory, qpath(expected));
    QStringList places;
    if (wine != -2)
        places << "Wine (~/.wine)=" + qpath(wineSave);
    places << QString::fromUtf8("Steam: Duskmoor: Die R\u00fcckkehr ins Moor=") + qpath(steamSave)
           << "Lutris: Duskmoor=" + qpath(lutrisSave);
    // After the dialog's own places.
    QVERIFY2(seen->places.size() > places.size(), qPrintable(seen->places.join('\n')));
    QCOMPARE(seen->places.mid(seen->places.size() - places.size()), places);
    // Every name whole, and the folder the dialog opens in marked.
    QCOMPARE(seen->cut, QStringList());
    QCOMPARE(seen->marked, QStringList{qpath(expected)});
}

void SaveFoldersTest::startsInTheLastSavegamesFolderWhenNothingIsFound()
{
    const fs::path folder = m_home / "Sicherungen";
    fs::create_directories(folder);
    fixtures::demoSavegame().write(platform::fromPath(folder / "SAVE2.sav"));
    {
        uitest::Window w;
        QVERIFY(w.load(qpath(folder / "SAVE2.sav"))->shown);
        QCOMPARE(w.caption(), QString("Duskmoor - Im Moor bei Graufurt, Tag 31"));
    }
    // A new run of the editor.
    uitest::Window w;
    const auto seen = pressLoad(w);
    QVERIFY(seen->shown);
    QCOMPARE(seen->directory, qpath(fs::canonical(folder)));
    for (const QString& place : seen->places)
        QVERIFY2(!place.startsWith("Wine") && !place.startsWith("Steam"), qPrintable(place));
}

// A home whose search ends only when the test lets it: the dialog opens at
// once all the same, and its sidebar gains the found folder, while open,
// when the search ends.
void SaveFoldersTest::opensWhileTheSearchStillRuns()
{
    const fs::path save = m_home / "Langsam/SAVE";
    fs::create_directories(save);
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    app::SaveFolderSearch::setDiscoverForTests([gate, save](const discovery::DiscoveryOptions& options) {
        std::unique_lock lock(gate->mutex);
        // The window may close first; the limit guards against a hang only.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!gate->open && !options.cancel->load() && std::chrono::steady_clock::now() < limit)
            gate->opened.wait_for(lock, std::chrono::milliseconds(20));
        discovery::Discovery found;
        discovery::Installation inst;
        inst.label = "Slow home";
        inst.saveFolder = platform::fromPath(fs::canonical(save));
        found.installations.push_back(inst);
        return found;
    });

    uitest::Window w;
    bool shown = false;
    bool searchRan = false;
    bool sidebarFilled = false;
    uitest::whenModal("QFileDialog", [&](QWidget* widget) {
        auto* dialog = static_cast<QFileDialog*>(widget);
        shown = true;
        searchRan = w.editor().saveFolderSearch().running();
        {
            const std::lock_guard lock(gate->mutex);
            gate->open = true;
        }
        gate->opened.notify_all();
        auto* sidebar = dialog->findChild<QListView*>("sidebar");
        sidebarFilled = sidebar != nullptr && QTest::qWaitFor([sidebar] {
            const QAbstractItemModel* model = sidebar->model();
            for (int row = 0; row < model->rowCount(); ++row)
                if (model->index(row, 0).data(Qt::DisplayRole).toString() == "Slow home")
                    return true;
            return false;
        }, 60000);
        dialog->reject();
    });
    w.click(w.find<QPushButton>("Laden"));
    w.activate();
    QVERIFY(shown);
    QVERIFY(searchRan);
    QVERIFY(sidebarFilled);
}

void SaveFoldersTest::keepsTheDialogsStateInItsOwnFile_data()
{
    QTest::addColumn<bool>("qtHadSettings");
    QTest::newRow("no settings of Qt's") << false;
    QTest::newRow("Qt's settings of another program") << true;
}

// The dialog's history goes to the editor's own settings file and comes
// back from there; Qt's place (the registry on Windows) is left as found.
void SaveFoldersTest::keepsTheDialogsStateInItsOwnFile()
{
#ifdef Q_OS_WIN
    QSKIP("Qt's dialog state is not yet put back in the registry on Windows");
#endif
    QFETCH(bool, qtHadSettings);
    {
        QSettings qt = qtSettings();
        qt.clear();
        if (qtHadSettings) {
            qt.setValue("FileDialog/viewMode", "Detail");
            qt.setValue("FileDialog/history", QStringList{"file:///elsewhere"});
            qt.setValue("Other/kept", 7);
        }
    }
    if (!qtHadSettings) {
#ifdef Q_OS_WIN
        QSettings("HKEY_CURRENT_USER\\Software", QSettings::NativeFormat).remove("QtProject");
#else
        QFile::remove(qtSettings().fileName());
#endif
    }
    QCOMPARE(qtSettingsExist(), qtHadSettings);
    const QVariantMap before = everything(qtSettings());
    const fs::path folder = m_home / "Saves";
    fs::create_directories(folder);
    QSettings(QSettings::IniFormat, QSettings::UserScope, "duskmoor", "duskmoor-editor")
        .setValue("load/lastFolder", qpath(folder));

    const QString folderUrl = QUrl::fromLocalFile(qpath(folder)).toString();
    {
        uitest::Window w;
        const auto seen = pressLoad(w);
        QVERIFY(seen->shown);
        QCOMPARE(seen->directory, qpath(fs::canonical(folder)));
    }
    QCOMPARE(qtSettingsExist(), qtHadSettings);
    QCOMPARE(everything(qtSettings()), before);
    const QStringList kept = QSettings(QSettings::IniFormat, QSettings::UserScope, "duskmoor", "duskmoor-editor")
                                 .value("loadDialog/history")
                                 .toStringList();
    QVERIFY2(kept.contains(folderUrl), qPrintable(kept.join('\n')));

    // The next dialog, started elsewhere, has it in its history.
    QSettings(QSettings::IniFormat, QSettings::UserScope, "duskmoor", "duskmoor-editor").remove("load/lastFolder");
    uitest::Window w;
    const auto seen = pressLoad(w);
    QVERIFY(seen->shown);
    QVERIFY2(seen->history.contains(qpath(folder)) || seen->history.contains(qpath(fs::canonical(folder))),
             qPrintable(seen->history.join('\n')));
    QCOMPARE(everything(qtSettings()), before);
}

// With the keys alone: Up and Down in the sidebar go from place to place,
// each into its folder (Qt's dialog cleared the sidebar's current place
// whenever it went to a folder, so Down always landed on the first place),
// and the file list of a folder with one savegame starts on that file; the
// focus entering the sidebar takes the dialog nowhere.
// What a screen reader says of them, Orca's test hears
// (screen-reader-load.py).
void SaveFoldersTest::keysReachEveryPlaceAndTheOneFile()
{
#ifdef Q_OS_WIN
    QSKIP("Wine prefixes and launchers are looked for on Linux");
#endif
    const fs::path wineSave = makePrefix(m_home / ".wine", true, 2);
    const fs::path steamSave = makePrefix(m_home / ".local/share/Steam/steamapps/compatdata/1234/pfx", true, -1);
    std::ofstream(m_home / ".local/share/Steam/steamapps/appmanifest_1234.acf")
        << "\"AppState\"\n{\n\t\"appid\"\t\t\"1234\"\n\t\"name\"\t\t\"Duskmoor\"\n}\n";
    uitest::Window w;
    QVERIFY(w.waitForSaveFolders());
    QStringList went; // the dialog's folder after each key
    QString fileCurrent;
    const fs::path elsewhere = m_home / "Elsewhere";
    fs::create_directories(elsewhere);
    QString stayed;
    uitest::whenModal("QFileDialog", [&](QWidget* widget) {
        auto* dialog = static_cast<QFileDialog*>(widget);
        auto* sidebar = dialog->findChild<QAbstractItemView*>("sidebar");
        QVERIFY(sidebar != nullptr);
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        sidebar->setFocus(Qt::TabFocusReason);
        QVERIFY(QTest::qWaitFor([sidebar] { return sidebar->hasFocus(); }));
        for (const Qt::Key pressed : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_Down}) {
            QTest::keyClick(sidebar, pressed);
            went << dialog->directory().absolutePath();
        }
        // The file list of the folder shown, once it has read the folder.
        auto* files = dialog->findChild<QAbstractItemView*>(dialog->viewMode() == QFileDialog::Detail ? "treeView"
                                                                                                     : "listView");
        QVERIFY(files != nullptr);
        QVERIFY(QTest::qWaitFor([files] { return files->model()->rowCount(files->rootIndex()) == 1; }, 30000));
        files->setFocus(Qt::TabFocusReason);
        if (QTest::qWaitFor([files] { return files->currentIndex().isValid(); }, 10000))
            fileCurrent = files->currentIndex().data().toString();
        // In a folder the sidebar does not hold, the focus entering it goes
        // nowhere.
        dialog->setDirectory(qpath(elsewhere));
        sidebar->setFocus(Qt::TabFocusReason);
        QVERIFY(QTest::qWaitFor([sidebar] { return sidebar->hasFocus(); }));
        QCoreApplication::processEvents();
        stayed = dialog->directory().absolutePath();
        dialog->reject();
    });
    w.click(w.find<QPushButton>("Laden"));
    w.activate();

    QCOMPARE(went.size(), 4);
    QCOMPARE(went[0], qpath(steamSave));
    QCOMPARE(went[1], qpath(wineSave));
    QVERIFY2(went[2] != qpath(wineSave) && went[2] != qpath(steamSave), qPrintable(went[2]));
    QCOMPARE(went[3], qpath(wineSave));
    QCOMPARE(fileCurrent, QString("SAVE1.sav"));
    QCOMPARE(stayed, qpath(fs::canonical(elsewhere)));
}

// Where the configuration folder is shared, another user may make the
// editor's folder in it first and plant a link as its settings file: the
// settings are then not written, and the file the link leads to stays as
// it was.
void SaveFoldersTest::settingsNeverWrittenThroughAnotherUsersLinks()
{
#ifdef Q_OS_WIN
    QSKIP("the settings live in the user's own profile on Windows");
#else
    if (::geteuid() != 0)
        QSKIP("needs root, to plant links as a second user (nobody)");
    constexpr uid_t kNobody = 65534;
    const fixtures::TempDir dir;
    const fs::path root = platform::toPath(dir.path());
    fs::permissions(root, fs::perms::all);
    fs::create_directories(root / "shared");
    fs::permissions(root / "shared", fs::perms::all | fs::perms::sticky_bit);
    std::ofstream(root / "victim.txt") << "the victim's own text\n";
    const pid_t child = ::fork();
    QVERIFY(child != -1);
    if (child == 0) {
        const bool ok = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0
                        && ::mkdir((root / "shared/duskmoor").c_str(), 0777) == 0
                        && ::chmod((root / "shared/duskmoor").c_str(), 0777) == 0
                        && ::symlink((root / "victim.txt").c_str(),
                                     (root / "shared/duskmoor/duskmoor-editor.ini").c_str())
                               == 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the second user could not plant the link");

    QDir before = QFileInfo(app::settingsFile()).dir();
    before.cdUp();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(platform::fromPath(root / "shared")));
    QCOMPARE(app::settingsFile(), QString::fromStdString(platform::fromPath(root / "shared/duskmoor/duskmoor-editor.ini")));
    QVERIFY(!app::setSetting(QStringLiteral("load/lastFolder"), QStringLiteral("/somewhere")));
    app::rememberLoadedSavegame(QString::fromStdString(platform::fromPath(root / "victim.txt")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, before.path());

    std::ifstream in(root / "victim.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QCOMPARE(text, std::string("the victim's own text\n"));
    QVERIFY(fs::is_symlink(root / "shared/duskmoor/duskmoor-editor.ini"));
#endif
}

QTEST_MAIN(SaveFoldersTest)
#include "tst_savefolders.moc"
