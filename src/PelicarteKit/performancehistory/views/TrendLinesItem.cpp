#include "PelicarteKit/performancehistory/views/TrendLinesItem.h"

#include <QPainter>
#include <QPainterPath>

namespace pelicarte {

namespace {

// A line of one point has nothing to join: its snapshot shows as a dot of this radius.
constexpr qreal trendDotRadius = 2.5;
// Room around the plot area for the pen and the dots at its edges.
constexpr qreal trendLinesMargin = 3;

} // namespace

TrendLinesItem::TrendLinesItem(QGraphicsItem* parent) : QGraphicsItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

void TrendLinesItem::setLines(QList<Line> lines, const Span& span) {
    m_lines = std::move(lines);
    m_span = span;
    update();
}

void TrendLinesItem::setPlotArea(const QRectF& area) {
    if (area == m_area)
        return;
    prepareGeometryChange();
    m_area = area;
}

QRectF TrendLinesItem::boundingRect() const {
    return m_area.adjusted(-trendLinesMargin, -trendLinesMargin, trendLinesMargin,
                           trendLinesMargin);
}

QPainterPath TrendLinesItem::shape() const {
    QPainterPath area;
    area.addRect(boundingRect());
    return area;
}

QPointF TrendLinesItem::position(const QPointF& value) const {
    const qreal width = m_span.lastMs - m_span.firstMs;
    const qreal height = m_span.high - m_span.low;
    return {
        m_area.left() + (width > 0 ? (value.x() - m_span.firstMs) / width : 0.5) * m_area.width(),
        m_area.bottom() - (height > 0 ? (value.y() - m_span.low) / height : 0.5) * m_area.height()};
}

void TrendLinesItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipRect(boundingRect());
    QList<QPointF> drawn;
    for (const Line& line : m_lines) {
        drawn.resize(line.points.size());
        std::transform(line.points.cbegin(), line.points.cend(), drawn.begin(),
                       [this](const QPointF& value) { return position(value); });
        // One device pixel: the cosmetic stroker draws it without joining every point.
        QPen pen(line.colour);
        pen.setWidthF(1);
        pen.setCosmetic(true);
        if (drawn.size() == 1) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(line.colour);
            painter->drawEllipse(drawn.front(), trendDotRadius, trendDotRadius);
            continue;
        }
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPolyline(drawn.constData(), int(drawn.size()));
    }
}

} // namespace pelicarte
