#include "app/windowfont.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

namespace app {
namespace {

#ifdef Q_OS_WIN
// Whether the font engine leaves any of the narrow letters blank.
bool dropsNarrowLetters(const QFont& font)
{
    const QString narrow = QStringLiteral("I.:il1!|");
    const int size = 4 * font.pixelSize();
    QImage image(size, size, QImage::Format_RGB32);
    for (const QChar letter : narrow) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(font.pixelSize(), 2 * font.pixelSize(), QString(letter));
        painter.end();
        bool ink = false;
        for (int y = 0; y < size && !ink; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < size && !ink; ++x)
                ink = qGray(line[x]) < 192;
        }
        if (!ink)
            return true;
    }
    return false;
}
#endif

} // namespace

QFont windowFont(int pixels)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Helvetica"),
                      QStringLiteral("Nimbus Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
#ifdef Q_OS_WIN
    // Smoothed as on Linux. Windows' font engine (GDI) otherwise draws small
    // heights in black and white where the font asks for it, and under Wine
    // then draws nothing for a capital "I" of Liberation Sans at 11 pixels,
    // the stand-in for the window's font in a fresh prefix.
    font.setStyleStrategy(QFont::PreferAntialias);
    // Should a font still lose letters: a percent or two narrower, which no
    // label's layout notices, where the engine draws them. Found once for
    // each height.
    static QHash<int, int> stretches;
    auto known = stretches.constFind(pixels);
    if (known == stretches.constEnd()) {
        int stretch = QFont::Unstretched;
        for (int narrower = QFont::Unstretched; narrower >= QFont::Unstretched - 5; --narrower) {
            font.setStretch(narrower);
            if (!dropsNarrowLetters(font)) {
                stretch = narrower;
                break;
            }
        }
        known = stretches.insert(pixels, stretch);
    }
    font.setStretch(known.value());
#endif
    return font;
}

} // namespace app
