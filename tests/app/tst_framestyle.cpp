// The application's style draws group boxes exactly as Fusion does, but from
// its own copy of Fusion's frame picture, and leaves other styles alone.

#include "app/framestyle.h"

#include <QGroupBox>
#include <QImage>
#include <QStyleFactory>
#include <QTest>

#include <memory>

namespace {

// A built-in style that counts the group-box frames it is asked to draw.
class CountingStyle final : public QProxyStyle {
public:
    explicit CountingStyle(const QString& name) : QProxyStyle(QStyleFactory::create(name)) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_FrameGroupBox)
            ++frames;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    mutable int frames = 0;
};

QImage drawGroupBox(QStyle* style, const QString& title, bool checkable, int pixels)
{
    QGroupBox box(title);
    box.setStyle(style);
    box.setCheckable(checkable);
    QFont font = box.font();
    font.setPixelSize(pixels);
    box.setFont(font);
    box.resize(137, 89);
    return box.grab().toImage();
}

} // namespace

class FrameStyleTest final : public QObject {
    Q_OBJECT

private slots:
    void groupBoxesLookAsUnderFusion_data();
    void groupBoxesLookAsUnderFusion();
    void otherStylesDrawTheirOwnFrames();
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
    auto* base = new CountingStyle("fusion");
    app::FrameStyle ours(base);

    const QImage expected = drawGroupBox(fusion.get(), title, checkable, pixels);
    const QImage drawn = drawGroupBox(&ours, title, checkable, pixels);
    QVERIFY(!expected.isNull());
    QCOMPARE(drawn, expected);
    // The frame was drawn from the style's own copy of the picture, not by
    // Fusion, whose way of reading it loads every image plugin.
    QCOMPARE(base->frames, 0);
}

void FrameStyleTest::otherStylesDrawTheirOwnFrames()
{
    auto* base = new CountingStyle("windows");
    app::FrameStyle ours(base);
    std::unique_ptr<QStyle> windows(QStyleFactory::create("windows"));
    QCOMPARE(drawGroupBox(&ours, "Body", false, 11), drawGroupBox(windows.get(), "Body", false, 11));
    QCOMPARE(base->frames, 1);
}

QTEST_MAIN(FrameStyleTest)
#include "tst_framestyle.moc"
