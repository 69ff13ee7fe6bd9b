// An empty window of the editor's size: what any Qt program pays to show its
// first frame. With --text it shows one line of text in the editor's font, so
// that the font database is set up as in any window with text.

#include "app/firstframe.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv)
{
    const bool withText = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(464, 344);
    if (withText) {
        auto* label = new QLabel(QStringLiteral("Load"), &window);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        label->setFont(font);
        label->move(20, 304);
    }
    app::quitAfterFirstFrameIfAsked(window);
    window.show();
    return QApplication::exec();
}
