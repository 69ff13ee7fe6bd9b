// duskmoor-screengrab FILE.png: waits for a window to stand still on the X
// screen and saves it. The screenshot script runs it beside the editor on a
// display of its own, where there is no window manager and so no frame.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

// The smallest rectangle that holds every pixel that differs from the root
// window's colour.
QRect windowArea(const QImage& screen)
{
    const QRgb root = screen.pixel(0, 0);
    int left = screen.width(), top = screen.height(), right = -1, bottom = -1;
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            if (screen.pixel(x, y) == root)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: duskmoor-screengrab FILE.png\n");
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage previous;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QThread::msleep(200);
        const QImage shot = screen->grabWindow(0).toImage();
        const QRect area = windowArea(shot);
        if (area.isEmpty())
            continue;
        const QImage window = shot.copy(area);
        // Two equal grabs in a row: the window has been drawn completely.
        if (window == previous) {
            if (!window.save(arguments.at(1))) {
                std::fprintf(stderr, "duskmoor-screengrab: cannot write %s\n", qPrintable(arguments.at(1)));
                return 1;
            }
            return 0;
        }
        previous = window;
    }
    std::fprintf(stderr, "duskmoor-screengrab: no window appeared\n");
    return 1;
}
