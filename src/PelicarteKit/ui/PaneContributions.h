#pragma once

#include "PelicarteKit/ui/PanePopoverContribution.h"

#include <QList>
#include <QMap>

namespace pelicarte {

class PaneBannerContribution;
class PaneOverlayContribution;
class PaneToolbarContribution;

// What other features put into a pane, registered by the application's root before any pane is
// made and handed to every pane; the registry and the registered contributions outlive the panes.
// A place nothing is registered for stays empty. GUI thread only.
class PaneContributions {
public:
    void setOverlay(const PaneOverlayContribution& overlay);
    // Under the toolbar, in the order added.
    void addTopBanner(const PaneBannerContribution& banner);
    // At the terminal's bottom edge, weighed in the order added: the first that shows is shown.
    void addBottomBanner(const PaneBannerContribution& banner);
    void setPopover(PanePopoverContribution::Opener opener, const PanePopoverContribution& popover);
    void setToolbarItems(const PaneToolbarContribution& items);

    const PaneOverlayContribution* overlay() const { return m_overlay; }
    const QList<const PaneBannerContribution*>& topBanners() const { return m_topBanners; }
    const QList<const PaneBannerContribution*>& bottomBanners() const { return m_bottomBanners; }
    const PanePopoverContribution* popover(PanePopoverContribution::Opener opener) const {
        return m_popovers.value(opener);
    }
    const PaneToolbarContribution* toolbarItems() const { return m_toolbarItems; }

private:
    const PaneOverlayContribution* m_overlay = nullptr;
    QList<const PaneBannerContribution*> m_topBanners;
    QList<const PaneBannerContribution*> m_bottomBanners;
    QMap<PanePopoverContribution::Opener, const PanePopoverContribution*> m_popovers;
    const PaneToolbarContribution* m_toolbarItems = nullptr;
};

} // namespace pelicarte
