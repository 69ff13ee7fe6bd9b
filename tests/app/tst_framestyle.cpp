// The application's style draws group boxes exactly as Fusion does.

#include "app/framestyle.h"

#include <QGroupBox>
#include <QImage>
#include <QStyleFactory>
#include <QTest>

#include <memory>

class FrameStyleTest final : public QObject {
    Q_OBJECT

private slots:
    void groupBoxesLookAsUnderFusion_data();
    void groupBoxesLookAsUnderFusion();
};

void FrameStyleTest::groupBoxesLookAsUnderFusion_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<int>("pixels");
    QTest::newRow("titled") << "Body" << false << 11;
    QTest::newRow("untitled") << "" << false << 11;
    QTest::newRow("checkable") << "Mind" << true << 11;
    QTest::newRow("untitled, checkable") << "" << true << 11;
    QTest::newRow("large font") << "Fight" << false << 24;
}

void FrameStyleTest::groupBoxesLookAsUnderFusion()
{
    QFETCH(QString, title);
    QFETCH(bool, checkable);
    QFETCH(int, pixels);
    std::unique_ptr<QStyle> fusion(QStyleFactory::create("fusion"));
    QVERIFY(fusion != nullptr);
    app::FrameStyle ours(QStyleFactory::create("fusion"));

    auto draw = [&](QStyle* style) {
        QGroupBox box(title);
        box.setStyle(style);
        box.setCheckable(checkable);
        QFont font = box.font();
        font.setPixelSize(pixels);
        box.setFont(font);
        box.resize(137, 89);
        return box.grab().toImage();
    };
    const QImage expected = draw(fusion.get());
    const QImage drawn = draw(&ours);
    QVERIFY(!expected.isNull());
    QCOMPARE(drawn, expected);
}

QTEST_MAIN(FrameStyleTest)
#include "tst_framestyle.moc"
