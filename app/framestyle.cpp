#include "app/framestyle.h"

#include "app/pictures.h"

#include <QApplication>
#include <QGroupBox>
#include <QMargins>
#include <QStyleFactory>
#include <QStyleOption>
#include <qdrawutil.h>

#include <algorithm>

namespace app {
namespace {

constexpr const char* kGroupFrame = ":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png";
// Fusion's gap between a group box's title and the top of its frame.
constexpr int kGroupBoxTopMargin = 3;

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

void FrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    if (element != PE_FrameGroupBox || !m_fusion) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    if (!m_decoded) {
        m_decoded = true;
        m_groupFrame = QPixmap::fromImage(readPng(QString::fromLatin1(kGroupFrame)));
    }
    if (m_groupFrame.isNull()) {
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

void useFrameStyle()
{
    const QStyle* current = QApplication::style();
    if (isFusion(current))
        QApplication::setStyle(new FrameStyle(QStyleFactory::create(QStringLiteral("fusion"))));
}

} // namespace app
