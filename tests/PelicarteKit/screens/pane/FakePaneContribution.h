/*
 * Plays a pane's overlay, banner and popover contribution at once: all three factory calls go to
 * one callable, and visibility to an optional predicate.
 */
#pragma once

#include "PelicarteKit/ui/PaneBannerContribution.h"
#include "PelicarteKit/ui/PaneOverlayContribution.h"
#include "PelicarteKit/ui/PanePopoverContribution.h"

#include <functional>

namespace pelicarte::testing {

// A contribution of any kind that makes what the test says, and shows while it says.
struct FakePaneContribution final : PaneOverlayContribution,
                                    PaneBannerContribution,
                                    PanePopoverContribution {
    using Make = std::function<QWidget*(TerminalPaneView&, QWidget* parent)>;

    explicit FakePaneContribution(Make made = {},
                                  std::function<bool(const TerminalPaneView&)> whileTrue = {})
        : make(std::move(made)), showsWhen(std::move(whileTrue)) {}

    QWidget* makeOverlay(TerminalPaneView& pane, QWidget* parent) const override {
        return make(pane, parent);
    }
    // With no predicate set, it shows for every pane.
    bool shows(const TerminalPaneView& pane) const override {
        return !showsWhen || showsWhen(pane);
    }
    QWidget* makeBanner(TerminalPaneView& pane, QWidget* parent) const override {
        return make(pane, parent);
    }
    // The anchor is passed on in the parent's place, so a widget that make parents to it is
    // deleted along with the anchor.
    QWidget* showPopover(TerminalPaneView& pane, QWidget* anchor) const override {
        return make(pane, anchor);
    }

    // May stay empty while a test asks only shows(); a factory call would then throw
    // std::bad_function_call.
    Make make;
    std::function<bool(const TerminalPaneView&)> showsWhen;
};

} // namespace pelicarte::testing
