#pragma once

#include <QColor>
#include <QGraphicsItem>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace pelicarte {

// The trend's lines, drawn straight into the chart's plot area. Unlike the chart's own line
// series, a refill computes no outline for hovering: the lines take no mouse or hover events, so
// their shape is their area.
class TrendLinesItem : public QGraphicsItem {
public:
    // One category's run of points, in milliseconds since the epoch and counts.
    struct Line {
        QString category;
        QColor colour;
        QList<QPointF> points;

        bool operator==(const Line&) const = default;
    };
    // The values at the plot area's edges.
    struct Span {
        qreal firstMs = 0;
        qreal lastMs = 0;
        qreal low = 0;
        qreal high = 0;
    };

    explicit TrendLinesItem(QGraphicsItem* parent = nullptr);

    void setLines(QList<Line> lines, const Span& span);
    const QList<Line>& lines() const { return m_lines; }
    // Where the plot area is now, in the parent's coordinates.
    void setPlotArea(const QRectF& area);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QPointF position(const QPointF& value) const;

    QList<Line> m_lines;
    Span m_span;
    QRectF m_area;
};

} // namespace pelicarte
