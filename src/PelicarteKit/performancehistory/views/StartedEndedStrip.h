#pragma once

#include "PelicarteCore/model/PerformanceSnapshot.h"
#include "PelicarteKit/performancehistory/views/TrendWindow.h"

#include <QWidget>

namespace pelicarte {

class StartedEndedTile;

// How many sessions started and ended within the chosen window, as two tiles side by side.
class StartedEndedStrip : public QWidget {
    Q_OBJECT

public:
    explicit StartedEndedStrip(QWidget* parent = nullptr);

    void present(const QList<PerformanceSnapshot>& snapshots, TrendWindow window,
                 const QDateTime& now);
    StartedEndedTile& startedTile() const { return *m_started; }
    StartedEndedTile& endedTile() const { return *m_ended; }

private:
    StartedEndedTile* m_started;
    StartedEndedTile* m_ended;
};

} // namespace pelicarte
