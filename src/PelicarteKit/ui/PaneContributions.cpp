/*
 * Records contributions by address, without copying or owning them: the two banner lists grow in
 * call order, while the overlay and the toolbar items each hold just the last one set.
 */
#include "PelicarteKit/ui/PaneContributions.h"

namespace pelicarte {

void PaneContributions::setOverlay(const PaneOverlayContribution& overlay) {
    m_overlay = &overlay;
}

void PaneContributions::addTopBanner(const PaneBannerContribution& banner) {
    m_topBanners.append(&banner);
}

void PaneContributions::addBottomBanner(const PaneBannerContribution& banner) {
    m_bottomBanners.append(&banner);
}

void PaneContributions::setPopover(PanePopoverContribution::Opener opener,
                                   const PanePopoverContribution& popover) {
    // A second popover for the same opener replaces the first.
    m_popovers.insert(opener, &popover);
}

void PaneContributions::setToolbarItems(const PaneToolbarContribution& items) {
    m_toolbarItems = &items;
}

} // namespace pelicarte
