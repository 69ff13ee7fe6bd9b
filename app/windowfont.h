#pragma once
// The window's fonts: the font the window was laid out for, at a pixel height.

#include <QFont>
#include <QString>

namespace app {

// Where the font the window was laid out for is missing, a sans-serif font
// takes its place at the same pixel height: first its TrueType successor
// (newer Windows font engines draw no bitmap fonts), then fonts about as
// narrow, before the system's default sans-serif, which is often wider and
// cuts the ends off the labels' texts.
inline QFont windowFont(int pixels)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Helvetica"),
                      QStringLiteral("Nimbus Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    return font;
}

} // namespace app
