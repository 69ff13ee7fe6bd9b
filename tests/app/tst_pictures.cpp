// The companions' picture on a page of any colour: its edges carry their
// coverage in alpha, so a dark palette shows no rim of the white it was
// drawn on.

#include "app/pictures.h"

#include <QImage>
#include <QTest>

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    void groupPictureHasNoRimOfItsGround();
};

void PicturesTest::groupPictureHasNoRimOfItsGround()
{
    Q_INIT_RESOURCE(assets);
    const QImage picture = app::readPng(QStringLiteral(":/group.png"));
    QVERIFY(!picture.isNull());
    const QImage drawn = app::withTransparentGround(picture).convertToFormat(QImage::Format_ARGB32);

    // Figures are drawn below pure white; a visible pixel lighter than that
    // is the white ground blended into an edge.
    int ground = 0;
    int edges = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb p = drawn.pixel(x, y);
            if (qAlpha(p) == 0) {
                ++ground;
                continue;
            }
            if (qAlpha(p) < 255)
                ++edges;
            const bool whitish = qRed(p) > 246 && qGreen(p) > 246 && qBlue(p) > 246;
            QVERIFY2(!whitish, qPrintable(QStringLiteral("a rim of the ground at %1, %2").arg(x).arg(y)));
        }
    }
    QVERIFY2(ground > drawn.width() * drawn.height() / 4, "the ground is left out");
    QVERIFY2(edges > 0, "the edges are smoothed by their coverage");
}

QTEST_MAIN(PicturesTest)
#include "tst_pictures.moc"
