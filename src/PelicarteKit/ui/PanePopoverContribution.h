#pragma once

class QWidget;

namespace pelicarte {

class TerminalPaneView;

// A popover a feature opens from a pane's toolbar, shown under the anchor.
class PanePopoverContribution {
public:
    // The toolbar's controls that open one.
    enum class Opener { steerButton, sessionInfo };

    virtual ~PanePopoverContribution() = default;

    // Shown under anchor, or none; it closes and goes by itself.
    virtual QWidget* showPopover(TerminalPaneView& pane, QWidget* anchor) const = 0;
};

} // namespace pelicarte
