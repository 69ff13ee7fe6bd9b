// duskmoor-editor [savegame]: the editor window. A savegame named on the
// command line (as Windows passes a file dropped on the program) is loaded at
// start.

#include "app/commandline.h"
#include "duskmoor/version.h"
#include "app/firstframe.h"
#include "app/framestyle.h"
#include "app/language.h"
#include "platform/language.h"
#include "app/pictures.h"
#include "app/teditor.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QPixmap>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

void nameTheProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("duskmoor-editor"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DUSKMOOR_VERSION));
}

// Prints --help or --version if asked and returns the exit status, or -1 when
// neither was asked. Printed here rather than by the parser, so that an
// output that cannot be written ends the program with an error, not with 0.
int answerWithText(QCommandLineParser& parser, const QStringList& arguments)
{
    const bool help = parser.parse(arguments) && parser.isSet(QStringLiteral("help"));
    if (!help && !parser.isSet(QStringLiteral("version")))
        return -1;
    const QString text = help ? parser.helpText()
                              : QCoreApplication::applicationName() + QLatin1Char(' ')
                                    + QCoreApplication::applicationVersion() + QLatin1Char('\n');
    const QByteArray bytes = text.toLocal8Bit();
    if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout)
            != static_cast<std::size_t>(bytes.size())
        || std::fflush(stdout) != 0) {
        const int error = errno;
        std::fprintf(stderr, "duskmoor-editor: %s: %s\n",
                     app::cannotWriteStandardOutput().toLocal8Bit().constData(),
                     std::strerror(error));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (app::asksOnlyForText(argc, argv)) {
        // No window: --help and --version work without a display.
        QCoreApplication core(argc, argv);
        nameTheProgram();
        app::useLanguage(platform::playerLanguage());
        QCommandLineParser parser;
        app::describeCommandLine(parser);
        if (const int answered = answerWithText(parser, QCoreApplication::arguments()); answered >= 0)
            return answered;
        parser.process(core); // --help-all: prints and exits
        return 0;
    }
    QApplication application(argc, argv);
    nameTheProgram();
    app::useLanguage(platform::playerLanguage());
    // Wayland ties the window to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("local.duskmoor.editor"));

    const app::CommandLine line = app::commandLineOf(argc, argv);
    QCommandLineParser parser;
    app::describeCommandLine(parser);
    if (const int answered = answerWithText(parser, line.arguments); answered >= 0)
        return answered;
    // Ends the program for an unknown option.
    parser.process(line.arguments);
    const QStringList savegames = parser.positionalArguments();
    if (savegames.size() > 1) {
        std::fprintf(stderr, "duskmoor-editor: %s\n",
                     app::moreThanOneSavegame(savegames.size()).toLocal8Bit().constData());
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
