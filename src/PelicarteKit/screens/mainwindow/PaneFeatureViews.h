#pragma once

#include "PelicarteKit/reading/views/ToolReadingOverlay.h"
#include "PelicarteKit/ui/PaneBannerContribution.h"
#include "PelicarteKit/ui/PaneOverlayContribution.h"
#include "PelicarteKit/ui/PanePopoverContribution.h"

namespace pelicarte {

class AppModel;
class TerminalPaneView;
struct TerminalPaneServices;

// The services that a reading overlay reads and changes, out of the pane's or the model's.
ToolReadingOverlay::Services readingOverlayServices(const TerminalPaneServices& services);
ToolReadingOverlay::Services readingOverlayServices(AppModel& model);

// What reading and steering put into the pane, over the pane's services: the readable overlay,
// the steering suggestion banner under the toolbar and the Steer button's popover.
class PaneFeatureViews final : public PaneOverlayContribution,
                               public PaneBannerContribution,
                               public PanePopoverContribution {
public:
    QWidget* makeOverlay(TerminalPaneView& pane, QWidget* parent) const override;
    // The banner decides itself what it shows.
    bool shows(const TerminalPaneView&) const override { return true; }
    QWidget* makeBanner(TerminalPaneView& pane, QWidget* parent) const override;
    QWidget* showPopover(TerminalPaneView& pane, QWidget* anchor) const override;
};

} // namespace pelicarte
