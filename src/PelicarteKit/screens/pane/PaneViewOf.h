#pragma once

#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/ui/PaneBannerContribution.h"
#include "PelicarteKit/ui/PaneOverlayContribution.h"
#include "PelicarteKit/ui/PanePopoverContribution.h"

namespace pelicarte {

// A feature's view over the part of the pane it asks for (an interface of the feature's that the
// pane implements) as a contribution, in whichever place it is registered for: View has a static
// makeForPane(Part&, QWidget*) taking the parent or, for a popover, the anchor. As a banner it
// decides itself what it shows.
template <typename View>
class PaneViewOf final : public PaneOverlayContribution,
                         public PaneBannerContribution,
                         public PanePopoverContribution {
public:
    QWidget* makeOverlay(TerminalPaneView& pane, QWidget* parent) const override {
        return View::makeForPane(pane, parent);
    }
    bool shows(const TerminalPaneView&) const override { return true; }
    QWidget* makeBanner(TerminalPaneView& pane, QWidget* parent) const override {
        return View::makeForPane(pane, parent);
    }
    QWidget* showPopover(TerminalPaneView& pane, QWidget* anchor) const override {
        return View::makeForPane(pane, anchor);
    }
};

} // namespace pelicarte
