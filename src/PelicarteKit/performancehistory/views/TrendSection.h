#pragma once

#include "PelicarteKit/performancehistory/views/ChartSeries.h"
#include "PelicarteKit/performancehistory/views/TrendWindow.h"

#include <QList>
#include <QSet>
#include <QWidget>

class QLabel;
class QStackedWidget;

namespace pelicarte {

class TrendChart;
class TrendLegendEntry;
class TrendWindowPicker;

// The trend of the performance page: the "Trend" heading with the window picker, the chart or
// the text that stands in for it, and the legend through which lines are hidden and shown.
class TrendSection : public QWidget {
    Q_OBJECT

public:
    explicit TrendSection(QWidget* parent = nullptr);

    void present(const ChartSeries& series, const QSet<QString>& hidden, TrendWindow window);

    TrendWindowPicker& picker() const { return *m_picker; }
    TrendChart& chart() const { return *m_chart; }
    // The text shown in place of the chart, or nothing while the chart shows.
    std::optional<QString> standInText() const;
    const QList<TrendLegendEntry*>& legend() const { return m_legend; }

Q_SIGNALS:
    void windowChosen(TrendWindow window);
    void legendClicked(const QString& label);

private:
    TrendWindowPicker* m_picker;
    QStackedWidget* m_area;
    QLabel* m_standIn;
    TrendChart* m_chart;
    QList<TrendLegendEntry*> m_legend;
};

} // namespace pelicarte
