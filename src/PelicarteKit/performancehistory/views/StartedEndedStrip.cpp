/*
 * Places two tiles side by side and, on each present, sums the window's snapshots through
 * PerformanceFigures and hands one total to each tile. It keeps neither snapshots nor window, so a
 * change to either shows only after another present.
 */
#include "PelicarteKit/performancehistory/views/StartedEndedStrip.h"

#include "PelicarteKit/performancehistory/views/PerformanceFigures.h"
#include "PelicarteKit/performancehistory/views/StartedEndedTile.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include <QHBoxLayout>

namespace pelicarte {

StartedEndedStrip::StartedEndedStrip(QWidget* parent)
    : QWidget(parent),
      m_started(new StartedEndedTile(tr("Sessions started"), SettingsStyle::green(),
                                     QStringLiteral("arrow.up.circle"), this)),
      m_ended(new StartedEndedTile(tr("Sessions ended"), SettingsStyle::indigo(),
                                   QStringLiteral("arrow.down.circle"), this)) {
    setObjectName(QStringLiteral("startedEndedStrip"));
    auto* const layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(m_started);
    layout->addWidget(m_ended);
    // Takes up the spare width, so the tiles stay together at the leading edge at their own size.
    layout->addStretch();
}

void StartedEndedStrip::present(const QList<PerformanceSnapshot>& snapshots, TrendWindow window,
                                const QDateTime& now) {
    const PerformanceFigures::StartedEndedTotals totals =
        PerformanceFigures::startedEndedTotals(snapshots, window, now);
    m_started->setValue(totals.started);
    m_ended->setValue(totals.ended);
}

} // namespace pelicarte
