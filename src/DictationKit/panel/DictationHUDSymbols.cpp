#include "DictationKit/panel/DictationHUDSymbols.h"

#include <QPainter>
#include <QPainterPath>

namespace dictation::DictationHUDSymbols {

namespace {

// A filled disc with the mark cut out of it in the background's transparency.
void cutOut(QPainter& painter, const QPainterPath& mark, const QPen& pen) {
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(pen);
    painter.drawPath(mark);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void drawWaveform(QPainter& painter, qreal s) {
    QPainterPath bars;
    const qreal heights[] = {0.18, 0.36, 0.5, 0.3, 0.16};
    for (int index = 0; index < 5; ++index) {
        const qreal x = s * (0.3 + 0.1 * index);
        bars.moveTo(x, s * 0.5 - s * heights[index] / 2);
        bars.lineTo(x, s * 0.5 + s * heights[index] / 2);
    }
    cutOut(painter, bars, QPen(Qt::black, s * 0.06, Qt::SolidLine, Qt::RoundCap));
}

void drawHourglass(QPainter& painter, qreal s) {
    QPainterPath glass;
    glass.moveTo(s * 0.34, s * 0.27);
    glass.lineTo(s * 0.66, s * 0.27);
    glass.lineTo(s * 0.34, s * 0.73);
    glass.lineTo(s * 0.66, s * 0.73);
    glass.closeSubpath();
    cutOut(painter, glass, QPen(Qt::black, s * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void drawCross(QPainter& painter, qreal s) {
    QPainterPath cross;
    cross.moveTo(s * 0.35, s * 0.35);
    cross.lineTo(s * 0.65, s * 0.65);
    cross.moveTo(s * 0.65, s * 0.35);
    cross.lineTo(s * 0.35, s * 0.65);
    cutOut(painter, cross, QPen(Qt::black, s * 0.1, Qt::SolidLine, Qt::RoundCap));
}

void drawBubble(QPainter& painter, qreal s, const QColor& color) {
    painter.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(s * 0.1, s * 0.14, s * 0.8, s * 0.58), s * 0.16, s * 0.16);
    bubble.moveTo(s * 0.3, s * 0.72);
    bubble.lineTo(s * 0.22, s * 0.9);
    bubble.lineTo(s * 0.48, s * 0.72);
    painter.drawPath(bubble);
    for (const qreal y : {0.36, 0.52})
        painter.drawLine(QPointF(s * 0.28, s * y), QPointF(s * 0.72, s * y));
}

void drawClock(QPainter& painter, qreal s, const QColor& color) {
    painter.setPen(QPen(color, s * 0.09, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
    painter.drawLine(QPointF(s * 0.5, s * 0.5), QPointF(s * 0.5, s * 0.26));
    painter.drawLine(QPointF(s * 0.5, s * 0.5), QPointF(s * 0.67, s * 0.6));
}

} // namespace

QPixmap draw(Symbol symbol, const QColor& color, int size, qreal devicePixelRatio) {
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const auto disc = [&] {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));
    };
    switch (symbol) {
    case Symbol::waveformCircle:
        disc();
        drawWaveform(painter, s);
        break;
    case Symbol::hourglassCircle:
        disc();
        drawHourglass(painter, s);
        break;
    case Symbol::xmarkCircle:
        disc();
        drawCross(painter, s);
        break;
    case Symbol::textBubble:
        drawBubble(painter, s, color);
        break;
    case Symbol::clock:
        drawClock(painter, s, color);
        break;
    }
    return pixmap;
}

} // namespace dictation::DictationHUDSymbols
