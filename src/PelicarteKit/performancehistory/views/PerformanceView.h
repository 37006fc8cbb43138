#pragma once

#include "PelicarteKit/performancehistory/views/ChartSeries.h"
#include "PelicarteKit/performancehistory/views/TrendWindow.h"
#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"

#include "PelicarteCore/model/SystemClock.h"

#include <QDateTime>
#include <QScrollArea>

#include <optional>

namespace pelicarte {

class DefaultsStoreAsking;
class DefaultsStoreReading;
class KpiGrid;
class PerformanceHistoryReading;
class StartedEndedStrip;
class TrendSection;

// The Performance page: the session counts now and an hour ago, their trend over the chosen
// window and the sessions started and ended in it, all drawn afresh from the model's snapshot
// history whenever the model changes. The window starts at the last hour with every page; the
// hidden lines are a preference.
class PerformanceView : public QScrollArea {
    Q_OBJECT

public:
    static constexpr const char* hiddenTrendSeriesKey = "pelicarte.performance.hiddenTrendSeries";

    // The history with its live counts, the defaults that keep the hidden lines, and the values
    // the live counts are worked out from.
    struct Sources {
        const PerformanceHistoryReading& history;
        const DefaultsStoreReading* defaults = nullptr;
        DefaultsStoreAsking* defaultsAsking = nullptr;
        SessionGroupInputs groupInputs;
    };

    explicit PerformanceView(Sources sources, const Clock& clock = SystemClock::shared(),
                             QWidget* parent = nullptr);

    TrendWindow window() const { return m_window; }
    QString hiddenTrendSeriesRaw() const;
    // The lines of the chart as they stand now.
    ChartSeries chartSeries() const;
    // Draws every section from the model and the clock now.
    void redraw();

    KpiGrid& kpiGrid() const { return *m_kpiGrid; }
    TrendSection& trendSection() const { return *m_trend; }
    StartedEndedStrip& strip() const { return *m_strip; }

private:
    // What the chart's lines were last built from.
    struct SeriesInputs {
        QList<PerformanceSnapshot> snapshots;
        TrendWindow window;
        QString hiddenRaw;
        qint64 cutOffMs;
    };

    void chooseWindow(TrendWindow window);
    void toggleSeries(const QString& label);
    // The chart's lines, moved on from the last ones while the window and the hidden lines stay
    // and the snapshots only gained newer ones or lost old ones before the cut-off, built again
    // otherwise: most redraws come from a session's change, a clock that moved past no snapshot
    // or one new snapshot.
    const ChartSeries& currentSeries(const QList<PerformanceSnapshot>& snapshots,
                                     const QString& hiddenRaw, const QSet<QString>& hidden,
                                     const QDateTime& now);

    const Sources m_sources;
    const Clock& m_clock;
    TrendWindow m_window = TrendWindow::lastHour;
    KpiGrid* m_kpiGrid;
    TrendSection* m_trend;
    StartedEndedStrip* m_strip;
    std::optional<SeriesInputs> m_seriesInputs;
    ChartSeries m_series;
};

} // namespace pelicarte
