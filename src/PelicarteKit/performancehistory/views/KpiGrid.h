#pragma once

#include "PelicarteCore/model/PerformanceSnapshot.h"
#include "PelicarteKit/performancehistory/LiveSessionCounts.h"

#include <QList>
#include <QWidget>

namespace pelicarte {

class KpiTile;

// The six live counts of the performance page, each with its comparison with the snapshot of
// about an hour ago, in columns of at least 160 that fill the width.
class KpiGrid : public QWidget {
    Q_OBJECT

public:
    // The figures in grid order, each reading one snapshot count.
    enum class Kpi { waitingForYou, inProgress, broken, detached, starred, totalSessions };
    static constexpr int minimumColumnWidth = 160;

    explicit KpiGrid(QWidget* parent = nullptr);

    void setFigures(const LiveSessionCounts& live, const QList<PerformanceSnapshot>& snapshots,
                    const QDateTime& now);
    KpiTile& tile(Kpi kpi) const { return *m_tiles[int(kpi)]; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QList<KpiTile*> m_tiles;
};

} // namespace pelicarte
