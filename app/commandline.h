#pragma once
// The editor's command line: --help, --version and one optional savegame.

#include <QStringList>

class QCommandLineParser;

#include <optional>
#include <string>
#include <vector>

namespace app {

// The arguments as Qt's parser reads them, each beside its form as the
// operating system gave it. On Linux a file name is bytes that need not be
// UTF-8, and only those bytes open the file.
struct CommandLine {
    QStringList arguments;
    std::vector<std::string> native;
};

// The options and the argument the editor takes, for --help.
void describeCommandLine(QCommandLineParser& parser);

// What the editor says on standard error when more than one savegame is
// named, and when its answer to --help cannot be written.
QString moreThanOneSavegame(qsizetype given);
QString cannotWriteStandardOutput();

// Whether the arguments ask only for --help or --version, which are answered
// before the window system is reached, so that they work without a display.
bool asksOnlyForText(int argc, char** argv);

// From main's arguments, once QApplication has taken its own options out.
CommandLine commandLineOf(int argc, char** argv);

// The savegame path as the core opens it: the native form of the argument
// that Qt's parser read as `argument`.
std::string nativePathOf(const CommandLine& line, const QString& argument);

} // namespace app
