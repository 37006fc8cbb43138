#pragma once

class QWidget;

namespace pelicarte {

class TerminalPaneView;

// A banner a feature puts into a pane: under the toolbar, made with the pane and deciding itself
// what it shows, or at the terminal's bottom edge, made while it should show.
class PaneBannerContribution {
public:
    virtual ~PaneBannerContribution() = default;

    // Asked of bottom banners only, on the changes the pane watches.
    virtual bool shows(const TerminalPaneView& pane) const = 0;
    virtual QWidget* makeBanner(TerminalPaneView& pane, QWidget* parent) const = 0;
};

} // namespace pelicarte
