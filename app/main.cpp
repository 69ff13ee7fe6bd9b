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

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("duskmoor-editor"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DUSKMOOR_VERSION));
    // Wayland ties the window to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("local.duskmoor.editor"));

    const app::CommandLine line = app::commandLineOf(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Edits the party characters of a Duskmoor savegame."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("savegame"), QStringLiteral("The savegame (*.sav) to load at start."),
                                 QStringLiteral("[savegame]"));
    // --help and --version are printed here, so that an output that cannot
    // be written ends the program with an error rather than with 0.
    if (parser.parse(line.arguments) && (parser.isSet(helpOption) || parser.isSet(versionOption))) {
        const QString text = parser.isSet(helpOption)
                                 ? parser.helpText()
                                 : QCoreApplication::applicationName() + QLatin1Char(' ')
                                       + QCoreApplication::applicationVersion() + QLatin1Char('\n');
        const QByteArray bytes = text.toLocal8Bit();
        if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout)
                != static_cast<std::size_t>(bytes.size())
            || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "duskmoor-editor: cannot write to standard output: %s\n", std::strerror(errno));
            return 1;
        }
        return 0;
    }
    // Ends the program for an unknown option.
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
