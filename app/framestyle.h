#pragma once
// The application's style: the platform's own, except for group boxes under
// Fusion. Their frame is drawn from a picture decoded as PNG directly (Fusion
// loads that picture with its format left to be guessed, which loads every
// image plugin installed and costs the first frame several milliseconds), and
// a caption sits on the frame's top line, as the window's layout assumes,
// instead of above the frame.

#include <QPixmap>
#include <QProxyStyle>

namespace app {

class FrameStyle final : public QProxyStyle {
public:
    // Takes ownership of `base`.
    explicit FrameStyle(QStyle* base);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;

private:
    const QPixmap& groupFrame() const;

    bool m_fusion;
    mutable bool m_decoded = false;
    mutable QPixmap m_groupFrame;
};

// Puts FrameStyle over the application's style where that is Fusion.
void useFrameStyle();

} // namespace app
