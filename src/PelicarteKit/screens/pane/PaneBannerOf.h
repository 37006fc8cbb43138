#pragma once

#include "PelicarteKit/ui/PaneBannerContribution.h"

namespace pelicarte {

// A bottom banner type's own rule and constructor as a contribution: Banner has a static
// shouldShow(const TerminalPaneView&) and a constructor (TerminalPaneView&, QWidget* parent).
template <typename Banner> class PaneBannerOf final : public PaneBannerContribution {
public:
    bool shows(const TerminalPaneView& pane) const override { return Banner::shouldShow(pane); }
    QWidget* makeBanner(TerminalPaneView& pane, QWidget* parent) const override {
        return new Banner(pane, parent);
    }
};

} // namespace pelicarte
