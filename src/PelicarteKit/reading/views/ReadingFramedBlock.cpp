/*
 * Paints rounded, bordered backgrounds, either from a cached picture or directly, and supplies
 * colours for them. Both ways end in the same drawing routine, so a block looks alike whichever is
 * taken. The pictures live in the application-wide QPixmapCache, which may drop them at any time;
 * a miss simply draws the frame again.
 */
#include "PelicarteKit/reading/views/ReadingFramedBlock.h"

#include "PelicarteKit/reading/views/ReadingColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

namespace pelicarte {

namespace {

// Taller frames are drawn each time rather than kept as pictures.
constexpr int keptFrameHeight = 600;

void drawFrame(QPainter& painter, const QRectF& rect, const QColor& fill, const QColor& border) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen of width 1 is centred on its path, so the half-pixel inset puts the border exactly on
    // the outermost pixels.
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(inner, ReadingFramedBlock::cornerRadius,
                            ReadingFramedBlock::cornerRadius);
    painter.restore();
}

// A frame of one size and colours, drawn once: filling its antialiased outline spreads over
// threads on every paint, and the waits for them cost scrolling more than the drawing does.
QPixmap keptFrame(QSize size, qreal pixelRatio, const QColor& fill, const QColor& border) {
    // The key has to name everything that changes the picture. A new drawing parameter left out of
    // it would bring back frames drawn with another value.
    const QString key = QStringLiteral("pelicarte-framed-%1x%2@%3-%4-%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(pixelRatio)
                            .arg(fill.rgba(), 0, 16)
                            .arg(border.rgba(), 0, 16);
    QPixmap frame;
    if (QPixmapCache::find(key, &frame))
        return frame;
    // Allocated in device pixels: 200 by 50 at ratio 2 makes 400 by 100. Setting the ratio before
    // painting lets drawFrame keep working in logical units.
    frame = QPixmap(size * pixelRatio);
    frame.setDevicePixelRatio(pixelRatio);
    // A new pixmap's content is undefined, and the area outside the rounded corners must stay
    // see-through.
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    drawFrame(painter, QRectF(QPointF(0, 0), size), fill, border);
    painter.end();
    QPixmapCache::insert(key, frame);
    return frame;
}

} // namespace

void ReadingFramedBlock::paint(QPainter& painter, const QRectF& rect, const QColor& fill,
                               const QColor& border) {
    const QRect aligned = rect.toAlignedRect();
    // A picture fits only whole-pixel rectangles under a plain translation; scaling or rotating
    // would resample it. A top of 10.5 is therefore drawn directly, as is a height of 601, while
    // 600 is still kept.
    if (QRectF(aligned) != rect || aligned.height() > keptFrameHeight ||
        painter.transform().type() > QTransform::TxTranslate)
        return drawFrame(painter, rect, fill, border);
    const qreal pixelRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    painter.drawPixmap(aligned.topLeft(), keptFrame(aligned.size(), pixelRatio, fill, border));
}

// The opacity becomes the alpha channel and has to lie between 0 and 1.
QColor ReadingFramedBlock::codeFill(bool isLight, qreal opacity) {
    const float white = isLight ? 0.96f : 0.12f;
    return QColor::fromRgbF(white, white, white, float(opacity));
}

QColor ReadingFramedBlock::blockBorder(bool isLight) {
    return ReadingColors::withOpacity(ReadingColors::secondaryText(isLight), 0.18);
}

} // namespace pelicarte
