/*
 * Reduces a map of stale times to one banner: each published map reaches follow(), which shows the
 * earliest time or hides both the banner and, when it has a parent, this widget.
 */
#include "PelicarteKit/ui/FleetStaleBanner.h"

#include "PelicarteKit/ui/StaleSnapshotBanner.h"

#include <QVBoxLayout>

#include <algorithm>

namespace pelicarte {

FleetStaleBanner::FleetStaleBanner(const Published<QHash<QUuid, QDateTime>>& staleSince,
                                   QWidget* parent)
    : QWidget(parent), m_banner(new StaleSnapshotBanner(this)) {
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_banner);
    staleSince.subscribe(this, [this](const QHash<QUuid, QDateTime>& map) { follow(map); });
}

const StaleSnapshotBanner* FleetStaleBanner::banner() const {
    // Asks for the banner's own hidden flag, so a banner inside a window not yet on screen still
    // counts.
    return m_banner->isHidden() ? nullptr : m_banner;
}

void FleetStaleBanner::follow(const QHash<QUuid, QDateTime>& staleSince) {
    // Hash iterators dereference to the value, so times are compared, not ids; an empty map gives
    // cend().
    const auto earliest = std::min_element(staleSince.cbegin(), staleSince.cend());
    const bool stale = earliest != staleSince.cend();
    if (stale)
        m_banner->setSince(*earliest);
    m_banner->setVisible(stale);
    // Takes no space in its parent's layout while nothing shows.
    if (parentWidget())
        setVisible(stale);
}

} // namespace pelicarte
