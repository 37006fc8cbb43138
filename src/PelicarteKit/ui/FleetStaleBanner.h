#pragma once

#include "PelicarteKit/events/Published.h"

#include <QDateTime>
#include <QHash>
#include <QUuid>
#include <QWidget>

namespace pelicarte {

class StaleSnapshotBanner;

// Above views of many servers' sessions: while any server's status is a stale snapshot, one
// banner with the earliest time; nothing, taking no space, while none is.
class FleetStaleBanner : public QWidget {
    Q_OBJECT

public:
    // Follows the map of server id to the time since when its shown status is a snapshot.
    FleetStaleBanner(const Published<QHash<QUuid, QDateTime>>& staleSince,
                     QWidget* parent = nullptr);

    // The banner, while one shows.
    const StaleSnapshotBanner* banner() const;

private:
    void follow(const QHash<QUuid, QDateTime>& staleSince);

    StaleSnapshotBanner* m_banner;
};

} // namespace pelicarte
