#pragma once

#include "PelicarteKit/performancehistory/views/ChartSeries.h"
#include "PelicarteKit/performancehistory/views/TrendLinesItem.h"

#include <QChartView>
#include <QColor>
#include <QHash>

#include <optional>
#include <utility>

class QDateTimeAxis;
class QValueAxis;

namespace pelicarte {

// The plotted trend: one line per segment in its category's colour, a time axis and a count
// axis that span what is drawn, and no built-in legend. A segment's points are cut down to
// what its pixel columns can show, and the same lines over the same columns are not plotted
// again.
class TrendChart : public QChartView {
    Q_OBJECT

public:
    static constexpr int chartHeight = 260;

    explicit TrendChart(QWidget* parent = nullptr);

    void plot(const ChartSeries& series, const QHash<QString, QColor>& colours);
    // What the count axis spans now.
    std::pair<qreal, qreal> countRange() const;
    // The lines drawn now, in the order of the series' segments.
    const QList<TrendLinesItem::Line>& lines() const;

private:
    // The pixel columns of the plot area, or a wide screen's before its first layout.
    int plotColumns() const;
    // The count axis over the lowest and highest counts drawn, rounded to nice numbers.
    void setCountRange(qint64 lowest, qint64 highest);

    QDateTimeAxis* m_timeAxis;
    QValueAxis* m_countAxis;
    TrendLinesItem* m_lines;
    // What the lines show now: plotting it again over as many columns changes nothing.
    quint64 m_plottedRevision = 0;
    QHash<QString, QColor> m_plottedColours;
    int m_plottedColumns = 0;
    // The counts the count axis was last set to span.
    std::optional<std::pair<qint64, qint64>> m_countSpan;
};

} // namespace pelicarte
