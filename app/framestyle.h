#pragma once
// The application's style: the platform's own, except for group boxes under
// Fusion. Their frame is drawn from a picture decoded as PNG directly (Fusion
// loads that picture with its format left to be guessed, which loads every
// image plugin installed and costs the first frame several milliseconds), and
// a caption sits on the frame's top line, as the window's layout assumes,
// instead of above the frame. And a focus frame on the window's flat button
// tabs runs inside the button's border, around the label, not through it.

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
    void drawFocusFrame(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;

    bool m_fusion;
    mutable bool m_decoded = false;
    mutable QPixmap m_groupFrame;
};

// Puts FrameStyle over the application's style.
void useFrameStyle();

// The style sheet of a tab bar whose tabs are drawn as flat buttons, the
// chosen page's looking pressed.
QString flatButtonTabs();

} // namespace app
