#include "PelicarteKit/performance/TrendChart.h"

#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>
#include <limits>

namespace pelicarte {

namespace {

constexpr int fallbackPlotColumns = 1600;

} // namespace

TrendChart::TrendChart(QWidget* parent)
    : QChartView(parent), m_timeAxis(new QDateTimeAxis), m_countAxis(new QValueAxis) {
    setObjectName(QStringLiteral("trendChart"));
    setAccessibleName(tr("Trend"));
    setFixedHeight(chartHeight);
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("background: transparent"));
    QChart* const made = chart();
    made->legend()->hide();
    made->setBackgroundVisible(false);
    made->setMargins(QMargins(0, 4, 0, 0));
    m_timeAxis->setFormat(QStringLiteral("HH:mm"));
    m_countAxis->setLabelFormat(QStringLiteral("%d"));
    made->addAxis(m_timeAxis, Qt::AlignBottom);
    made->addAxis(m_countAxis, Qt::AlignLeft);
}

void TrendChart::plot(const ChartSeries& series, const QHash<QString, QColor>& colours) {
    QChart* const shown = chart();
    if (!series.hasPoints()) {
        shown->removeAllSeries();
        return;
    }
    qint64 first = std::numeric_limits<qint64>::max(), last = std::numeric_limits<qint64>::min();
    qint64 lowest = std::numeric_limits<qint64>::max(),
           highest = std::numeric_limits<qint64>::min();
    for (const ChartSegment& segment : series.segments)
        for (const ChartPoint& point : segment.points) {
            first = std::min(first, point.timestampMs);
            last = std::max(last, point.timestampMs);
            lowest = std::min(lowest, point.value);
            highest = std::max(highest, point.value);
        }
    // The axes first: each change of range after the lines are in recomputes every line. Lines
    // kept from the last plot are emptied before, or each change would recompute their old
    // points. A single moment or a flat line still gets a span to draw in.
    for (QAbstractSeries* const kept : shown->series())
        static_cast<QLineSeries*>(kept)->clear();
    const qint64 margin = first == last ? 30'000 : 0;
    m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(first - margin),
                         QDateTime::fromMSecsSinceEpoch(last + margin));
    const bool flat = lowest == highest;
    const qint64 low = flat && lowest > 0 ? lowest - 1 : lowest;
    m_countAxis->setRange(qreal(low), qreal(flat ? highest + 1 : highest));
    m_countAxis->applyNiceNumbers();
    // Before its first layout the plot area is not yet known: a wide screen's worth of columns
    // keeps every peak until then.
    const int plotWidth = int(shown->plotArea().width());
    const int columns = plotWidth > 1 ? plotWidth : fallbackPlotColumns;
    // Lines already in the chart take the new points: adding one costs far more than refilling it.
    const QList<QAbstractSeries*> existing = shown->series();
    for (qsizetype index = series.segments.size(); index < existing.size(); ++index) {
        shown->removeSeries(existing[index]);
        delete existing[index];
    }
    for (qsizetype index = 0; index < series.segments.size(); ++index) {
        const ChartSegment& segment = series.segments[index];
        const bool reused = index < existing.size();
        auto* const line = reused ? static_cast<QLineSeries*>(existing[index]) : new QLineSeries;
        line->setName(segment.category);
        // One device pixel: the cosmetic stroker draws it without joining every point.
        QPen pen(colours.value(segment.category));
        pen.setWidthF(1);
        pen.setCosmetic(true);
        line->setPen(pen);
        // A line of one point has nothing to join: its snapshot shows as a dot.
        line->setPointsVisible(segment.points.size() == 1);
        line->replace(segment.plotted(first, last - first, columns));
        if (reused)
            continue;
        shown->addSeries(line);
        line->attachAxis(m_timeAxis);
        line->attachAxis(m_countAxis);
    }
}

std::pair<qreal, qreal> TrendChart::countRange() const {
    return {m_countAxis->min(), m_countAxis->max()};
}

} // namespace pelicarte
