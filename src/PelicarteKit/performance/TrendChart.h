#pragma once

#include "PelicarteKit/performance/ChartSeries.h"

#include <QChartView>
#include <QColor>
#include <QHash>

class QDateTimeAxis;
class QValueAxis;

namespace pelicarte {

// The plotted trend: one line per segment in its category's colour, a time axis and a count
// axis that span what is drawn, and no built-in legend. A segment's points are cut down to
// what its pixel columns can show.
class TrendChart : public QChartView {
    Q_OBJECT

public:
    static constexpr int chartHeight = 260;

    explicit TrendChart(QWidget* parent = nullptr);

    void plot(const ChartSeries& series, const QHash<QString, QColor>& colours);
    // What the count axis spans now.
    std::pair<qreal, qreal> countRange() const;

private:
    QDateTimeAxis* m_timeAxis;
    QValueAxis* m_countAxis;
};

} // namespace pelicarte
