/*
 * Builds a row of tiles from one static table and refills them from the live counts and the
 * snapshot history. The constructor and setFigures walk the same table in the same order, so a
 * tile's position in m_tiles is at once its table row and its Kpi value. Each refresh looks up the
 * baseline snapshot once and measures every tile against it.
 */
#include "PelicarteKit/performancehistory/views/KpiGrid.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/performancehistory/views/AdaptiveGridLayout.h"
#include "PelicarteKit/performancehistory/views/KpiTile.h"
#include "PelicarteKit/performancehistory/views/PerformanceFigures.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include <QEvent>

#include <array>

namespace pelicarte {

namespace {

// `field` and `live` must name the same count, since setFigures subtracts the baseline's `field`
// from the value at `live`.
struct KpiRow {
    const char* title;
    const char* systemImage;
    QColor (*accent)();
    qint64 PerformanceSnapshot::*field;
    qint64 LiveSessionCounts::*live;
};

// Indexed by KpiGrid::Kpi; a null accent is the palette's.
const std::array<KpiRow, 6>& kpiRows() {
    static const std::array<KpiRow, 6> rows{{
        {"Waiting for you", "person.crop.circle.badge.exclamationmark", &SettingsStyle::orange,
         &PerformanceSnapshot::waitingForYou, &LiveSessionCounts::waitingForYou},
        {"In progress", "circle.dotted", &SettingsStyle::yellow, &PerformanceSnapshot::inProgress,
         &LiveSessionCounts::inProgress},
        {"Broken", "bolt.horizontal.icloud", &SettingsStyle::red, &PerformanceSnapshot::broken,
         &LiveSessionCounts::broken},
        {"Detached", "tray.full", &SettingsStyle::gray, &PerformanceSnapshot::detached,
         &LiveSessionCounts::detached},
        {"Starred", "star.fill", &SettingsStyle::purple, &PerformanceSnapshot::starred,
         &LiveSessionCounts::starred},
        {"Total live sessions", "rectangle.stack", nullptr, &PerformanceSnapshot::totalSessions,
         &LiveSessionCounts::totalSessions},
    }};
    return rows;
}

} // namespace

KpiGrid::KpiGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("kpiGrid"));
    auto* const layout = new AdaptiveGridLayout(minimumColumnWidth, 12, 12, this);
    for (const KpiRow& row : kpiRows()) {
        auto* const tile =
            new KpiTile(QString::fromLatin1(row.title), QString::fromLatin1(row.systemImage),
                        row.accent ? row.accent() : IconCatalogue::accent(palette()), this);
        layout->addWidget(tile);
        // tile(Kpi) indexes m_tiles by the enum's value, so tiles are appended in table order.
        m_tiles.append(tile);
    }
}

void KpiGrid::setFigures(const LiveSessionCounts& live, const QList<PerformanceSnapshot>& snapshots,
                         const QDateTime& now) {
    // Points into `snapshots`, so it holds only while that list is unchanged. Null when no
    // snapshot falls in the last hour; the tiles then show their counts without a comparison.
    const PerformanceSnapshot* const baseline = PerformanceFigures::hourAgoBaseline(snapshots, now);
    for (qsizetype index = 0; index < m_tiles.size(); ++index) {
        const KpiRow& row = kpiRows()[size_t(index)];
        const qint64 value = live.*row.live;
        m_tiles[index]->setFigures(
            value, PerformanceFigures::compareToHourAgo(baseline, value, row.field, now));
    }
}

void KpiGrid::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Only the last row takes its accent from the palette. Another row with a null accent, or a
    // new last row, needs this line changed too.
    if (event->type() == QEvent::PaletteChange)
        m_tiles.last()->setAccent(IconCatalogue::accent(palette()));
}

} // namespace pelicarte
