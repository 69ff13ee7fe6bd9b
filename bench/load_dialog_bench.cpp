// The Load dialog on a home folder: the game searched for as the window
// does, the dialog opened with the places found in its sidebar, and letters
// typed into its file name at a player's pace; prints the time from each
// letter's key press until the file name field has drawn it, the first
// typed as soon as the dialog shows.
//
//   load_dialog_bench HOME [LETTERS]
//
// scripts/bench runs it on a home of 300 Wine prefixes that all hold the
// game and, as the floor, on an empty home.

#include "app/savefolders.h"
#include "discovery/installations.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Notes the first paint of a widget after arm().
class PaintWatch final : public QObject {
public:
    void arm() { m_painted = false; }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted = true;
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_painted = false;
};

// Lets the event loop run for `ms` milliseconds.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: load_dialog_bench HOME [LETTERS]\n");
        return 2;
    }
    const std::string home = argv[1];
    const int letters = argc > 2 ? std::atoi(argv[2]) : 12;
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::unsetenv("WINEPREFIX");
    QApplication application(argc, argv);

    discovery::DiscoveryOptions options;
    options.home = home;
    const discovery::Discovery found = discovery::discoverInstallations(options);
    QList<app::SavePlace> places;
    for (const discovery::Installation& inst : found.installations)
        places.push_back({QString::fromStdString(inst.saveFolder), QString::fromStdString(inst.label)});

    QFileDialog dialog(nullptr, QStringLiteral("Open savegame..."));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(QStringLiteral("Duskmoor savegame (*.sav)"));
    if (const auto start = discovery::startFolder(found.installations, {}))
        dialog.setDirectory(QString::fromStdString(*start));
    app::addSidebarPlaces(dialog, places);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 1;
    // The first letter is typed at once, while the dialog still looks at
    // its places, as a player who knows the name does.

    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name == nullptr)
        return 1;
    PaintWatch watch;
    name->installEventFilter(&watch);
    std::vector<double> ms;
    const std::string word = "savegames-of-the-moor";
    for (int i = 0; i < letters; ++i) {
        watch.arm();
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(name, word[static_cast<std::size_t>(i) % word.size()]);
        // A guard against a hang, not a limit of the figure.
        while (!watch.painted() && timer.elapsed() < 600000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        runFor(150); // a player's pace between letters
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf("{\"places\": %lld, \"letters\": %d, \"first_ms\": %.2f, \"median_ms\": %.2f, \"max_ms\": %.2f, "
                "\"ms\": [",
                static_cast<long long>(places.size()), letters, ms.front(), sorted[sorted.size() / 2], sorted.back());
    for (std::size_t i = 0; i < ms.size(); ++i)
        std::printf("%s%.2f", i == 0 ? "" : ", ", ms[i]);
    std::printf("]}\n");
    return 0;
}
