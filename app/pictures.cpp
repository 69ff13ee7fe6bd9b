/*
 * Chooses, decodes and prepares a label's picture at the moment the label is first shown. The show
 * event picks the file for the screen's pixel ratio, decodes it, clears its ground if asked, and
 * sets the pixmap before QLabel handles the event.
 */
#include "app/pictures.h"

#include <QFile>
#include <QImageReader>
#include <QtMath>
#include <QPixmap>

#include <algorithm>
#include <utility>

namespace app {

QImage withTransparentGround(const QImage& picture)
{
    if (picture.isNull())
        return picture;
    // With 32 bits and an alpha channel per pixel, each scan line can be read as QRgb and can hold
    // transparent pixels.
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb ground = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == ground)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return image;
}

QImage readPng(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QString pictureForRatio(const QString& path, qreal ratio, int* scale)
{
    *scale = 1;
    if (!path.endsWith(QLatin1String(".png")))
        return path;
    const QString base = path.chopped(4);
    // A ratio of 1.25 rounds up to 2 and tries only @2x; 4 is capped at 3; 1 skips the loop.
    for (int n = std::min(3, qCeil(ratio)); n >= 2; --n) {
        const QString candidate = base + QStringLiteral("@%1x.png").arg(n);
        if (QFile::exists(candidate)) {
            *scale = n;
            return candidate;
        }
    }
    return path;
}

PictureLabel::PictureLabel(QString path, Ground ground, QWidget* parent)
    : QLabel(parent), m_path(std::move(path)), m_ground(ground)
{
}

void PictureLabel::showEvent(QShowEvent* event)
{
    if (!m_decoded) {
        // Set before decoding, so a picture that fails to load is not tried again.
        m_decoded = true;
        int scale = 1;
        QImage picture = readPng(pictureForRatio(m_path, devicePixelRatioF(), &scale));
        picture.setDevicePixelRatio(scale);
        setPixmap(QPixmap::fromImage(m_ground == Ground::Transparent ? withTransparentGround(picture) : picture));
    }
    QLabel::showEvent(event);
}

} // namespace app
