#pragma once
// How the window draws its pictures.

#include <QImage>
#include <QLabel>
#include <QString>

namespace app {

// The picture with every pixel of its bottom-left pixel's colour (the ground)
// left out, so that the page shows through.
QImage withTransparentGround(const QImage& picture);

// A PNG from the resources, read as PNG and nothing else: leaving the format
// to be guessed loads every image plugin installed, which costs more at start
// than decoding the picture.
QImage readPng(const QString& path);

// The file to show path from on a screen of the given device pixel ratio:
// NAME@3x.png or NAME@2x.png beside NAME.png, the first that exists counting
// down from the ratio rounded up (Qt's own rule for icons), else path. scale
// is set to the file's pixels per device-independent pixel.
QString pictureForRatio(const QString& path, qreal ratio, int* scale);

// A label that decodes its picture the first time it is shown: only one page
// is on screen at start, and decoding every page's picture then would delay
// the first frame. On a high-density screen it shows the picture drawn for
// that density, at the same size on screen as the 1x one.
class PictureLabel final : public QLabel {
public:
    enum class Ground { Kept, Transparent };
    PictureLabel(QString path, Ground ground, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_path;
    Ground m_ground;
    bool m_decoded = false;
};

} // namespace app
