#include "PelicarteKit/performancehistory/views/TrendChart.h"

#include <QDateTimeAxis>
#include <QValueAxis>

namespace pelicarte {

namespace {

constexpr int fallbackPlotColumns = 1600;
constexpr qreal linesZValue = 10;

} // namespace

TrendChart::TrendChart(QWidget* parent)
    : QChartView(parent), m_timeAxis(new QDateTimeAxis), m_countAxis(new QValueAxis),
      m_lines(new TrendLinesItem(chart())) {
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
    // Above the grid and the axes, like the chart's own series.
    m_lines->setZValue(linesZValue);
    m_lines->setPlotArea(made->plotArea());
    connect(made, &QChart::plotAreaChanged, this,
            [this](const QRectF& area) { m_lines->setPlotArea(area); });
}

void TrendChart::plot(const ChartSeries& series, const QHash<QString, QColor>& colours) {
    // The same lines over the same columns draw the same picture.
    if (series.revision == m_plottedRevision && colours == m_plottedColours &&
        plotColumns() == m_plottedColumns)
        return;
    m_plottedRevision = series.revision;
    m_plottedColours = colours;
    m_plottedColumns = plotColumns();
    if (!series.hasPoints()) {
        m_lines->setLines({}, {});
        return;
    }
    const qint64 first = series.firstMs, last = series.lastMs;
    const qint64 lowest = series.lowest, highest = series.highest;
    // A single moment or a flat line still gets a span to draw in.
    const qint64 margin = first == last ? 30'000 : 0;
    m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(first - margin),
                         QDateTime::fromMSecsSinceEpoch(last + margin));
    setCountRange(lowest, highest);
    QList<TrendLinesItem::Line> lines;
    lines.reserve(series.segments.size());
    for (const ChartSegment& segment : series.segments)
        lines.append({segment.category, colours.value(segment.category),
                      segment.plotted(first, last - first, m_plottedColumns)});
    m_lines->setLines(std::move(lines), {qreal(first - margin), qreal(last + margin),
                                         m_countAxis->min(), m_countAxis->max()});
}

// The same counts keep the axis as it is: its ticks and labels are laid out again only when the
// range they round to can change.
void TrendChart::setCountRange(qint64 lowest, qint64 highest) {
    if (m_countSpan == std::pair(lowest, highest))
        return;
    m_countSpan = {lowest, highest};
    const bool flat = lowest == highest;
    const qint64 low = flat && lowest > 0 ? lowest - 1 : lowest;
    m_countAxis->setRange(qreal(low), qreal(flat ? highest + 1 : highest));
    m_countAxis->applyNiceNumbers();
}

const QList<TrendLinesItem::Line>& TrendChart::lines() const {
    return m_lines->lines();
}

// Before its first layout the plot area is not yet known: a wide screen's worth of columns keeps
// every peak until then.
int TrendChart::plotColumns() const {
    const int plotWidth = int(chart()->plotArea().width());
    return plotWidth > 1 ? plotWidth : fallbackPlotColumns;
}

std::pair<qreal, qreal> TrendChart::countRange() const {
    return {m_countAxis->min(), m_countAxis->max()};
}

} // namespace pelicarte
