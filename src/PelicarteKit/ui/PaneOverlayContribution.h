#pragma once

class QWidget;

namespace pelicarte {

class TerminalPaneView;

// What a feature lays over a pane's terminal while the session's readable view is on; made each
// time the view comes on, it reads and keeps the pane's brief draft.
class PaneOverlayContribution {
public:
    virtual ~PaneOverlayContribution() = default;

    virtual QWidget* makeOverlay(TerminalPaneView& pane, QWidget* parent) const = 0;
};

} // namespace pelicarte
