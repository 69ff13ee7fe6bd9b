#include "app/framestyle.h"

#include "app/pictures.h"

#include <QApplication>
#include <QGroupBox>
#include <QMargins>
#include <QPainter>
#include <QRegion>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <qdrawutil.h>

#include <algorithm>

namespace app {
namespace {

constexpr const char* kGroupFrame = ":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png";
// Fusion's gap between a group box's title and the top of its frame.
constexpr int kGroupBoxTopMargin = 3;
// The room left free of the frame's line on either side of a caption.
constexpr int kCaptionGap = 2;
constexpr int kCaptionIndent = 6;

// The flat button tabs' box: the room around each button, its border, and the
// room between the border and the label. The focus frame runs in that room,
// one pixel inside the border.
constexpr QMargins kTabMargin(0, 2, 3, 2);
constexpr int kTabBorder = 1;
constexpr int kTabPaddingX = 9;
constexpr int kTabPaddingY = 3;

// Whether the style, or the style a nameless proxy stands over, is Fusion.
bool isFusion(const QStyle* style)
{
    while (style->name().isEmpty()) {
        const auto* proxy = qobject_cast<const QProxyStyle*>(style);
        if (proxy == nullptr)
            return false;
        style = proxy->baseStyle();
    }
    return style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

} // namespace

FrameStyle::FrameStyle(QStyle* base) : QProxyStyle(base), m_fusion(isFusion(baseStyle()))
{
}

const QPixmap& FrameStyle::groupFrame() const
{
    if (!m_decoded) {
        m_decoded = true;
        m_groupFrame = QPixmap::fromImage(readPng(QString::fromLatin1(kGroupFrame)));
    }
    return m_groupFrame;
}

QString flatButtonTabs()
{
    return QStringLiteral(
               "QTabBar::tab { border: %1px solid transparent; padding: %2px %3px; margin: %4px %5px %6px %7px; }"
               "QTabBar::tab:hover { border-color: palette(light) palette(dark) palette(dark) palette(light); }"
               "QTabBar::tab:selected { border-color: palette(dark) palette(light) palette(light) palette(dark);"
               " background: palette(midlight); }")
        .arg(kTabBorder)
        .arg(kTabPaddingY)
        .arg(kTabPaddingX)
        .arg(kTabMargin.top())
        .arg(kTabMargin.right())
        .arg(kTabMargin.bottom())
        .arg(kTabMargin.left());
}

void FrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    if (element == PE_FrameFocusRect) {
        drawFocusFrame(option, painter, widget);
        return;
    }
    if (element != PE_FrameGroupBox || !m_fusion) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    if (groupFrame().isNull()) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Where Fusion puts the frame: below the title, or close to the top of
    // a box that has no title and no check box.
    int topMargin = kGroupBoxTopMargin;
    const auto* box = qobject_cast<const QGroupBox*>(widget);
    if (box == nullptr || box->isCheckable() || !box->title().isEmpty())
        topMargin += std::max(pixelMetric(PM_ExclusiveIndicatorHeight), option->fontMetrics.height());
    qDrawBorderPixmap(painter, option->rect.adjusted(0, topMargin, 0, 0), QMargins(6, 6, 6, 6), m_groupFrame);
}

void FrameStyle::drawFocusFrame(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    // A tab's focus frame goes where the style would put it around a label
    // with its own room: on the flat buttons, whose label fills the room
    // inside the padding, that is through the letters.
    const auto* bar = qobject_cast<const QTabBar*>(widget);
    const int tab = bar != nullptr && bar->styleSheet() == flatButtonTabs() ? bar->tabAt(option->rect.center()) : -1;
    if (tab < 0) {
        QProxyStyle::drawPrimitive(PE_FrameFocusRect, option, painter, widget);
        return;
    }
    constexpr int inset = kTabBorder + 1;
    QStyleOptionFocusRect frame;
    frame.QStyleOption::operator=(*option);
    if (const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option))
        frame.backgroundColor = focus->backgroundColor;
    frame.rect = bar->tabRect(tab).marginsRemoved(kTabMargin + QMargins(inset, inset, inset, inset));
    QProxyStyle::drawPrimitive(PE_FrameFocusRect, &frame, painter, widget);
}

void FrameStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                    const QWidget* widget) const
{
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    // A check box in the caption keeps Fusion's way: it needs the room.
    if (control != CC_GroupBox || !m_fusion || box == nullptr || box->text.isEmpty()
        || (box->subControls & SC_GroupBoxCheckBox) || groupFrame().isNull()) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Indented as a classic group box indents it, so that the line runs on
    // both sides of the caption.
    const QRect label = subControlRect(CC_GroupBox, box, SC_GroupBoxLabel, widget).translated(kCaptionIndent, 0);
    painter->save();
    if (box->subControls & SC_GroupBoxFrame) {
        // The frame's top line runs through the middle of the caption, with
        // a gap for the caption's text.
        const int top = label.top() + box->fontMetrics.height() / 2;
        painter->setClipRegion(QRegion(box->rect).subtracted(QRegion(label.adjusted(-kCaptionGap, 0, kCaptionGap, 0))));
        qDrawBorderPixmap(painter, box->rect.adjusted(0, top, 0, 0), QMargins(6, 6, 6, 6), groupFrame());
        painter->setClipping(false);
    }
    if (box->subControls & SC_GroupBoxLabel) {
        int alignment = Qt::TextShowMnemonic | Qt::AlignLeft | static_cast<int>(box->textAlignment);
        if (!styleHint(SH_UnderlineShortcut, option, widget))
            alignment |= Qt::TextHideMnemonic;
        painter->setPen(QPen(option->palette.windowText(), 1));
        drawItemText(painter, label, alignment, box->palette, (box->state & State_Enabled) != 0, box->text,
                     QPalette::NoRole);
    }
    painter->restore();
}

void useFrameStyle()
{
    const QStyle* current = QApplication::style();
    if (dynamic_cast<const FrameStyle*>(current) != nullptr)
        return;
    if (QStyle* base = QStyleFactory::create(isFusion(current) ? QStringLiteral("fusion") : current->name()))
        QApplication::setStyle(new FrameStyle(base));
}

} // namespace app
