// duskmoor-editor: the editor window. A savegame named on the command line
// (as Windows passes a file dropped on the program) is loaded at start.

#include "app/firstframe.h"
#include "app/framestyle.h"
#include "app/pictures.h"
#include "app/teditor.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QStringList>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    app::useFrameStyle();
    // They live for the whole run, longer than the window.
    savegame::ModuleGlobals globals;
    app::TEditor Editor(globals);
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(app::readPng(QStringLiteral(":/icon.png")))));
    app::quitAfterFirstFrameIfAsked(Editor);
    Editor.show();
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1)
        Editor.openAtStart(arguments.at(1));
    return QApplication::exec();
}
