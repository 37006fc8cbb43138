#pragma once

#include "PelicarteCore/model/AgentKind.h"

#include <QUuid>

class QMenu;
class QWidget;

namespace pelicarte {

class TerminalPaneView;

// What the pane's toolbar and menus show of the session list and the sidebar, which stand above
// the pane.
class PaneToolbarContribution {
public:
    virtual ~PaneToolbarContribution() = default;

    // The agent badge shown for assistants other than Claude.
    virtual QWidget* makeAgentBadge(AgentKind kind, QWidget* parent) const = 0;
    // The favourite button's menu: the priorities, "Star (no number)", "Remove favorite".
    virtual void fillFavoriteMenu(QMenu& menu, TerminalPaneView& pane) const = 0;
    // The overflow menu's "Tag…" submenu, with its new-tag and manage-tags sheets.
    virtual void addTagMenu(QMenu& menu, TerminalPaneView& pane) const = 0;
    // The session switcher's "All sessions…": the sidebar shows the server's session list.
    virtual void openServerSessions(TerminalPaneView& pane, QUuid serverId) const = 0;
};

} // namespace pelicarte
