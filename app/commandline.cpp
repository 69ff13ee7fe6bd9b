#include "app/commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstring>

namespace app {

void describeCommandLine(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine", "Edits the party characters of a Duskmoor savegame."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("savegame"),
                                 QCoreApplication::translate("CommandLine", "The savegame (*.sav) to load at start."),
                                 QStringLiteral("[savegame]"));
}

QString moreThanOneSavegame(qsizetype given)
{
    return QCoreApplication::translate("CommandLine", "one savegame at most, not %1").arg(given);
}

QString cannotWriteStandardOutput()
{
    return QCoreApplication::translate("CommandLine", "cannot write to standard output");
}

bool asksOnlyForText(int argc, char** argv)
{
    if (argc < 2)
        return false;
    for (int i = 1; i < argc; ++i) {
        bool known = false;
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            known = known || std::strcmp(argv[i], option) == 0;
        if (!known)
            return false;
    }
    return true;
}

CommandLine commandLineOf(int argc, char** argv)
{
    CommandLine line;
#ifdef Q_OS_WIN
    // Windows gives the command line as UTF-16; main's argv is in the ANSI
    // code page and would lose what that cannot spell. The core takes UTF-8.
    (void)argc;
    (void)argv;
    line.arguments = QCoreApplication::arguments();
    for (const QString& argument : line.arguments)
        line.native.push_back(argument.toStdString());
#else
    for (int i = 0; i < argc; ++i) {
        line.arguments << QFile::decodeName(QByteArray(argv[i]));
        line.native.emplace_back(argv[i]);
    }
#endif
    return line;
}

std::string nativePathOf(const CommandLine& line, const QString& argument)
{
    // The savegame comes after every option, so the last argument that reads
    // the same is the one.
    for (auto i = line.arguments.size(); i-- > 1;) {
        if (line.arguments.at(i) == argument && static_cast<std::size_t>(i) < line.native.size())
            return line.native[static_cast<std::size_t>(i)];
    }
    return argument.toStdString();
}

} // namespace app
