// duskmoor-editor [savegame]: the editor window. A savegame named on the
// command line (as Windows passes a file dropped on the program) is loaded at
// start.

#include "app/commandline.h"
#include "app/firstframe.h"
#include "app/framestyle.h"
#include "app/pictures.h"
#include "app/teditor.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QPixmap>

#include <cstdio>

namespace {

void nameTheProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("duskmoor-editor"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DUSKMOOR_VERSION));
}

} // namespace

int main(int argc, char** argv)
{
    if (app::asksOnlyForText(argc, argv)) {
        // No window: --help and --version work without a display.
        QCoreApplication core(argc, argv);
        nameTheProgram();
        QCommandLineParser parser;
        app::describeCommandLine(parser);
        parser.process(core); // prints and exits
        return 0;
    }
    QApplication application(argc, argv);
    nameTheProgram();
    // Wayland ties the window to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("local.duskmoor.editor"));

    const app::CommandLine line = app::commandLineOf(argc, argv);
    QCommandLineParser parser;
    app::describeCommandLine(parser);
    // Ends the program for --help, --version and an unknown option.
    parser.process(line.arguments);
    const QStringList savegames = parser.positionalArguments();
    if (savegames.size() > 1) {
        std::fprintf(stderr, "duskmoor-editor: one savegame at most, not %lld\n",
                     static_cast<long long>(savegames.size()));
        return 2;
    }

    app::useFrameStyle();
    app::TEditor Editor;
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(app::readPng(QStringLiteral(":/icon.png")))));
    app::quitAfterFirstFrameIfAsked(Editor);
    Editor.show();
    if (!savegames.isEmpty())
        Editor.openAtStartNative(app::nativePathOf(line, savegames.front()));
    return QApplication::exec();
}
