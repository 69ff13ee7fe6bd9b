#pragma once
// The application's style: the platform's own, except that a group box's
// frame under Fusion is drawn from a picture decoded as PNG directly. Fusion
// loads that picture with its format left to be guessed, which loads every
// image plugin installed and costs the first frame several milliseconds.

#include <QPixmap>
#include <QProxyStyle>

namespace app {

class FrameStyle final : public QProxyStyle {
public:
    // Takes ownership of `base`.
    explicit FrameStyle(QStyle* base);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;

private:
    bool m_fusion;
    mutable bool m_decoded = false;
    mutable QPixmap m_groupFrame;
};

// Puts FrameStyle over the application's style where that is Fusion.
void useFrameStyle();

} // namespace app
