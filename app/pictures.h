#pragma once
// How the window draws its pictures.

#include <QImage>

namespace app {

// The picture with every pixel of its bottom-left pixel's colour (the ground)
// left out, so that the page shows through.
QImage withTransparentGround(const QImage& picture);

} // namespace app
