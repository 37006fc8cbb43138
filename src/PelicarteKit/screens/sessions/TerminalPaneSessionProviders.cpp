/*
 * Connects a terminal pane to the session list's widgets and menus. Each method reads the session
 * and services from the pane it is given and keeps nothing itself, so one object can serve several
 * panes. Menu entries act later than the call that adds them, which decides what their closures
 * copy and what they only refer to.
 */
#include "PelicarteKit/screens/sessions/TerminalPaneSessionProviders.h"

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/curation/CurationAsking.h"
#include "PelicarteKit/curation/CurationReading.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/screens/sessions/AgentBadge.h"
#include "PelicarteKit/screens/sessions/FavoriteMenus.h"
#include "PelicarteKit/screens/sessions/SessionConnectionInfoPopover.h"
#include "PelicarteKit/screens/sessions/TagPickerMenu.h"
#include "PelicarteKit/screens/sessions/TagSheets.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/ui/WindowEventBus.h"

namespace pelicarte {

QWidget* TerminalPaneSessionProviders::makeAgentBadge(AgentKind kind, QWidget* parent) const {
    return new AgentBadge(kind, AgentBadge::Style::prominent, parent);
}

void TerminalPaneSessionProviders::fillFavoriteMenu(QMenu& menu, TerminalPaneView& pane) const {
    const TerminalPaneView::Session& s = pane.session();
    FavoriteMenus::addItems(menu, pane.services().favorites, pane.services().favoritesAsking,
                            s.serverId, s.sessionName, s.socketName);
}

void TerminalPaneSessionProviders::addTagMenu(QMenu& menu, TerminalPaneView& pane) const {
    const CurationReading& curation = pane.services().curation;
    CurationAsking& asking = pane.services().curationAsking;
    // Copied, unlike in the methods that use the session at once: the closures below run when an
    // entry is clicked and keep acting on the session the menu was built for.
    const TerminalPaneView::Session s = pane.session();
    const SessionStateKey target{s.serverId, s.sessionName, s.socketName};
    // The initialisers are matched to the fields by position, so they must follow the order in
    // which TagPickerMenu declares them. The closures hold curation, asking and pane by reference;
    // all three must outlive the menu's entries.
    TagPickerMenu{
        curation.tags().get(),
        [&curation, s](const Tag& tag) {
            return curation.sessionHasTag(tag.id, s.serverId, s.sessionName, s.socketName);
        },
        [&asking, s](const Tag& tag) {
            asking.toggleTag(tag.id, s.serverId, s.sessionName, s.socketName);
        },
        [&curation, &asking, &pane, target] {
            TagSheets::openNewTag(curation, asking, target, &pane);
        },
        [&curation, &asking, &pane] { TagSheets::openManageTags(curation, asking, &pane); }}
        .addTo(menu);
}

void TerminalPaneSessionProviders::openServerSessions(TerminalPaneView& pane,
                                                      QUuid serverId) const {
    // Goes through the pane's own window event bus rather than touching a sidebar directly.
    Q_EMIT pane.windowEvents().openSidebar(
        WindowRequestInfo::selection(SidebarSelection::server(serverId)));
}

QWidget* TerminalPaneSessionProviders::showPopover(TerminalPaneView& pane, QWidget* anchor) const {
    const TerminalPaneView::Session& s = pane.session();
    auto* const popover = new SessionConnectionInfoPopover(
        pane.services().labels.connectionInfo(s.serverId, s.sessionName, s.socketName,
                                              pane.displayLabel()),
        anchor);
    popover->adjustSize();
    // Puts the top left corner at the anchor's bottom left: an anchor 28 high at (100, 50) on
    // screen gives (100, 78).
    popover->move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    popover->show();
    return popover;
}

} // namespace pelicarte
