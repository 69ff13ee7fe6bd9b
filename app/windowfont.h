#pragma once
// The window's fonts: the font the window was laid out for, at a pixel height.

#include <QFont>

namespace app {

// The pixel height of the window's text, which its boxes share.
constexpr int kWindowFontPixels = 11;

// Where the font the window was laid out for is missing, a sans-serif font
// takes its place at the same pixel height: first its TrueType successor
// (newer Windows font engines draw no bitmap fonts), then fonts about as
// narrow, before the system's default sans-serif, which is often wider and
// cuts the ends off the labels' texts. Needs the application object.
QFont windowFont(int pixels);

} // namespace app
