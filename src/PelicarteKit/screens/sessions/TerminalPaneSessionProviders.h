#pragma once

#include "PelicarteKit/ui/PanePopoverContribution.h"
#include "PelicarteKit/ui/PaneToolbarContribution.h"

namespace pelicarte {

// The session list's badge, favourite and tag menus and connection details, and the sidebar's
// server list, as the pane's toolbar shows them.
class TerminalPaneSessionProviders final : public PaneToolbarContribution,
                                           public PanePopoverContribution {
public:
    QWidget* makeAgentBadge(AgentKind kind, QWidget* parent) const override;
    void fillFavoriteMenu(QMenu& menu, TerminalPaneView& pane) const override;
    void addTagMenu(QMenu& menu, TerminalPaneView& pane) const override;
    void openServerSessions(TerminalPaneView& pane, QUuid serverId) const override;
    // The connection details of the overflow menu's "Session info".
    QWidget* showPopover(TerminalPaneView& pane, QWidget* anchor) const override;
};

} // namespace pelicarte
