#pragma once

#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/ui/PaneBannerContribution.h"

namespace pelicarte {

// A feature's bottom banner over the part of the pane it asks for (an interface of the feature's
// that the pane implements) as a contribution: Banner has a static shouldShow(const Part&) and a
// constructor (Part&, QWidget* parent).
template <typename Banner> class PaneBannerOf final : public PaneBannerContribution {
public:
    bool shows(const TerminalPaneView& pane) const override { return Banner::shouldShow(pane); }
    QWidget* makeBanner(TerminalPaneView& pane, QWidget* parent) const override {
        return new Banner(pane, parent);
    }
};

} // namespace pelicarte
