// An empty window of the editor's size: what any Qt program pays to show its
// first frame.

#include "app/firstframe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(464, 344);
    app::quitAfterFirstFrameIfAsked(window);
    window.show();
    return QApplication::exec();
}
