#pragma once

#include "PelicarteCore/model/AgentKind.h"

#include <QUuid>

#include <functional>

class QMenu;
class QWidget;

namespace pelicarte {

class TerminalPaneView;

// What the pane's toolbar and menus show of the session list, the sidebar and the steering
// views, which live above the pane: registered once at start-up. Absent entries leave their
// item empty.
struct TerminalPaneToolbarProviders {
    // The agent badge shown for assistants other than Claude.
    std::function<QWidget*(AgentKind kind, QWidget* parent)> makeAgentBadge;
    // The favourite button's menu: the priorities, "Star (no number)", "Remove favorite".
    std::function<void(QMenu& menu, TerminalPaneView& pane)> fillFavoriteMenu;
    // The overflow menu's "Tag…" submenu, with its new-tag and manage-tags sheets.
    std::function<void(QMenu& menu, TerminalPaneView& pane)> addTagMenu;
    // The connection-details popover of the overflow button, shown under anchor.
    std::function<QWidget*(TerminalPaneView& pane, QWidget* anchor)> showInfoPopover;
    // The session switcher's "All sessions…": the sidebar shows the server's session list.
    std::function<void(TerminalPaneView& pane, QUuid serverId)> openServerSessions;
};

} // namespace pelicarte
