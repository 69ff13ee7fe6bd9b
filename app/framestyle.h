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
    // Takes ownership of `base`; without one, the application's default style.
    explicit FrameStyle(QStyle* base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;

private:
    bool m_fusion = false;
    mutable bool m_decoded = false;
    mutable QPixmap m_groupFrame;
};

// Makes FrameStyle the application's style where it changes anything.
void useFrameStyle();

} // namespace app
