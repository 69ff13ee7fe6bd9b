// The companions' picture on a page of any colour: its edges carry their
// coverage in alpha, so a dark palette shows no rim of the white it was
// drawn on. And on a screen of twice the density (QT_SCALE_FACTOR=2, set
// before the application starts) a portrait shows its 2x drawing, at the
// size on screen of the 1x one.

#include "app/pictures.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void groupPictureHasNoRimOfItsGround_data();
    void groupPictureHasNoRimOfItsGround();
    void fileForEachRatio_data();
    void fileForEachRatio();
    void portraitDrawnAtTheScreensDensity();
};

void PicturesTest::initTestCase()
{
    QVERIFY2(QFile::exists(":/group.png"), "the pictures are linked in with the window");
}

void PicturesTest::groupPictureHasNoRimOfItsGround_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("1x") << QStringLiteral(":/group.png");
    QTest::newRow("2x") << QStringLiteral(":/group@2x.png");
    QTest::newRow("3x") << QStringLiteral(":/group@3x.png");
}

void PicturesTest::groupPictureHasNoRimOfItsGround()
{
    QFETCH(QString, path);
    const QImage picture = app::readPng(path);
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

void PicturesTest::fileForEachRatio_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("scale");
    QTest::newRow("1") << QStringLiteral(":/monk.png") << 1.0 << QStringLiteral(":/monk.png") << 1;
    QTest::newRow("1.25 takes 2x") << QStringLiteral(":/monk.png") << 1.25 << QStringLiteral(":/monk@2x.png") << 2;
    QTest::newRow("2") << QStringLiteral(":/monk.png") << 2.0 << QStringLiteral(":/monk@2x.png") << 2;
    QTest::newRow("2.5 takes 3x") << QStringLiteral(":/group.png") << 2.5 << QStringLiteral(":/group@3x.png") << 3;
    QTest::newRow("4 takes 3x") << QStringLiteral(":/mage.png") << 4.0 << QStringLiteral(":/mage@3x.png") << 3;
    QTest::newRow("no 2x drawing") << QStringLiteral(":/icon.png") << 2.0 << QStringLiteral(":/icon.png") << 1;
}

void PicturesTest::fileForEachRatio()
{
    QFETCH(QString, path);
    QFETCH(qreal, ratio);
    QFETCH(QString, file);
    QFETCH(int, scale);
    int got = 0;
    QCOMPARE(app::pictureForRatio(path, ratio, &got), file);
    QCOMPARE(got, scale);
}

void PicturesTest::portraitDrawnAtTheScreensDensity()
{
    QWidget page;
    auto* label = new app::PictureLabel(QStringLiteral(":/fighter.png"), app::PictureLabel::Ground::Kept, &page);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(label->devicePixelRatioF(), 2.0);

    const QImage small = app::readPng(QStringLiteral(":/fighter.png"));
    const QImage large = app::readPng(QStringLiteral(":/fighter@2x.png"));
    QVERIFY(!small.isNull() && !large.isNull());
    const QPixmap shown = label->pixmap();
    QCOMPARE(shown.devicePixelRatio(), 2.0);
    QCOMPARE(shown.size(), small.size() * 2);
    QCOMPARE(shown.deviceIndependentSize().toSize(), small.size());
    // The 2x drawing itself, not the 1x one scaled up.
    QCOMPARE(shown.toImage().convertToFormat(QImage::Format_RGB32), large.convertToFormat(QImage::Format_RGB32));
}

int main(int argc, char** argv)
{
    // Before the application: the scale is read once, when it starts. Set
    // here rather than in the test's environment because Wine hands no QT_*
    // variable to Windows programs.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    PicturesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_pictures.moc"
