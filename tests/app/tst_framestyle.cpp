// The application's style draws group boxes from its own copy of Fusion's
// frame picture, with a caption on the frame's top line, and leaves other
// styles alone; the window's flat button tabs get their focus frame around
// the label.

#include "app/framestyle.h"
#include "app/pagelayout.h"
#include "app/windowfont.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QStyleFactory>
#include <QTabBar>
#include <QTest>

#include <algorithm>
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

// Where a caption and a frame were drawn in the picture of a group box.
struct Drawn {
    int frameTop = -1; // the frame's top line
    int textTop = -1, textBottom = -1; // rows that hold the caption's ink
    int textLeft = -1, textRight = -1;
    QRgb ground = 0;
};

Drawn measure(const QImage& image)
{
    Drawn drawn;
    // Seen near the right end, past the rounded corner and the caption.
    const int probe = image.width() - 6;
    drawn.ground = image.pixel(probe, 0);
    for (int y = 0; y < image.height() && drawn.frameTop < 0; ++y) {
        if (image.pixel(probe, y) != drawn.ground)
            drawn.frameTop = y;
    }
    for (int y = 0; y < image.height() / 2; ++y) {
        for (int x = 0; x < image.width() - 24; ++x) {
            if (qGray(image.pixel(x, y)) >= 100)
                continue;
            if (drawn.textTop < 0)
                drawn.textTop = y;
            drawn.textBottom = y;
            drawn.textLeft = drawn.textLeft < 0 ? x : std::min(drawn.textLeft, x);
            drawn.textRight = std::max(drawn.textRight, x);
        }
    }
    return drawn;
}

QImage drawLayoutBox(QStyle* style, const char* caption, const app::Box& box)
{
    QGroupBox group(QString::fromLatin1(caption));
    group.setStyle(style);
    group.setFont(app::windowFont(11));
    group.resize(box.width, box.height);
    return group.grab().toImage();
}

} // namespace

class FrameStyleTest final : public QObject {
    Q_OBJECT

private slots:
    void groupBoxesLookAsUnderFusion_data();
    void groupBoxesLookAsUnderFusion();
    void otherStylesDrawTheirOwnFrames();
    void captionOnTheFrameLine_data();
    void captionOnTheFrameLine();
    void tabFocusFrameAroundTheLabel_data();
    void tabFocusFrameAroundTheLabel();
};

void FrameStyleTest::groupBoxesLookAsUnderFusion_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<int>("pixels");
    // A caption without a check box is drawn on the frame line (below).
    QTest::newRow("untitled") << "" << false << 11;
    QTest::newRow("checkable") << "Mind" << true << 11;
    QTest::newRow("untitled, checkable") << "" << true << 11;
    QTest::newRow("untitled, large font") << "" << false << 24;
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

void FrameStyleTest::captionOnTheFrameLine_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QList<QRect>>("controls"); // the places the layout gives its controls

    const auto addGroup = [](const char* caption, const app::Box& box, const QList<QRect>& controls) {
        QTest::newRow(caption) << QString::fromLatin1(caption) << QRect(box.x, box.y, box.width, box.height)
                               << controls;
    };
    for (const app::LayoutGroup& group : app::characterGroups()) {
        if (group.caption == nullptr)
            continue;
        QList<QRect> controls;
        for (const app::LayoutItem& item : group.items)
            controls << QRect(item.box.x, item.box.y, item.box.width, item.box.height);
        addGroup(group.caption, group.box, controls);
    }
    for (const app::CompanionBox& companion : app::companionBoxes()) {
        QList<QRect> controls;
        for (const app::CompanionItem& item : app::companionItems())
            controls << QRect(item.box.x, item.box.y, item.box.width, item.box.height);
        addGroup(companion.caption, companion.box, controls);
    }
}

// Each captioned group box of the window, drawn in the window's font: the
// frame's top line runs through the caption, broken for its text, and every
// control of the group lies below that line, inside the frame.
void FrameStyleTest::captionOnTheFrameLine()
{
    QFETCH(QString, caption);
    QFETCH(QRect, box);
    QFETCH(QList<QRect>, controls);
    app::FrameStyle ours(QStyleFactory::create("fusion"));
    const QImage image = drawLayoutBox(&ours, qPrintable(caption), {box.x(), box.y(), box.width(), box.height()});
    const Drawn drawn = measure(image);
    QVERIFY(drawn.frameTop >= 0);
    QVERIFY(drawn.textTop >= 0);
    QVERIFY2(drawn.textTop < drawn.frameTop && drawn.frameTop < drawn.textBottom,
             qPrintable(QString("caption rows %1 to %2, frame line at %3")
                            .arg(drawn.textTop)
                            .arg(drawn.textBottom)
                            .arg(drawn.frameTop)));
    // The line is broken before the caption's first stroke.
    QCOMPARE(image.pixel(drawn.textLeft - 2, drawn.frameTop), drawn.ground);
    // The line runs left of the caption too, as in a classic group box.
    QVERIFY(image.pixel(2, drawn.frameTop + 1) != drawn.ground);
    for (const QRect& control : controls)
        QVERIFY2(control.top() > drawn.frameTop, qPrintable(QString("a control at %1").arg(control.top())));
}

void FrameStyleTest::tabFocusFrameAroundTheLabel_data()
{
    QTest::addColumn<QString>("style");
    // The styles that draw a tab's focus frame (Fusion draws none): the
    // Windows style's was drawn through the letters, and the chosen tab's
    // label looked doubled.
    QTest::newRow("windows") << "windows";
}

void FrameStyleTest::tabFocusFrameAroundTheLabel()
{
    QFETCH(QString, style);
    QStyle* base = QStyleFactory::create(style);
    QVERIFY(base != nullptr);
    QApplication::setStyle(new app::FrameStyle(base));
    QWidget window;
    auto* tabs = new QTabBar(&window);
    tabs->setDrawBase(false);
    tabs->setStyleSheet(app::flatButtonTabs());
    tabs->setFont(app::windowFont(11));
    for (const char* caption : {"Fighter", "Thief", "Mage"})
        tabs->addTab(QString::fromLatin1(caption));
    tabs->setCurrentIndex(1);
    tabs->adjustSize();
    window.resize(tabs->size());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    tabs->clearFocus();
    const QImage unfocused = tabs->grab().toImage();
    tabs->setFocus(Qt::TabFocusReason);
    QVERIFY(tabs->hasFocus());
    const QImage focused = tabs->grab().toImage();
    QVERIFY2(focused != unfocused, "no focus frame drawn");
    // The label's letters with a pixel to spare: alike with and without it.
    const QFontMetrics metrics(tabs->font());
    QRect label(0, 0, metrics.horizontalAdvance(tabs->tabText(1)) + 4, metrics.height() + 2);
    label.moveCenter(tabs->tabRect(1).center());
    QCOMPARE(focused.copy(label), unfocused.copy(label));
}

QTEST_MAIN(FrameStyleTest)
#include "tst_framestyle.moc"
