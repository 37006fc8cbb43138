#include "PelicarteKit/sessions/TerminalPaneSessionProviders.h"

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/labels/SessionLabels.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/pane/TerminalPaneView.h"
#include "PelicarteKit/sessions/AgentBadge.h"
#include "PelicarteKit/sessions/FavoriteMenus.h"
#include "PelicarteKit/sessions/SessionConnectionInfoPopover.h"
#include "PelicarteKit/sessions/TagPickerMenu.h"
#include "PelicarteKit/sessions/TagSheets.h"
#include "PelicarteKit/ui/WindowEventBus.h"

namespace pelicarte {

namespace {

void paneTagMenu(QMenu& menu, TerminalPaneView& pane) {
    Curation& curation = pane.services().curation;
    const TerminalPaneView::Session s = pane.session();
    const SessionStateKey target{s.serverId, s.sessionName, s.socketName};
    TagPickerMenu{curation.tags().get(),
                  [&curation, s](const Tag& tag) {
                      return curation.sessionHasTag(tag.id, s.serverId, s.sessionName,
                                                    s.socketName);
                  },
                  [&curation, s](const Tag& tag) {
                      curation.toggleTag(tag.id, s.serverId, s.sessionName, s.socketName);
                  },
                  [&curation, &pane, target] { TagSheets::openNewTag(curation, target, &pane); },
                  [&curation, &pane] { TagSheets::openManageTags(curation, &pane); }}
        .addTo(menu);
}

QWidget* paneInfoPopover(TerminalPaneView& pane, QWidget* anchor) {
    const TerminalPaneView::Session& s = pane.session();
    auto* const popover = new SessionConnectionInfoPopover(
        pane.services().labels.connectionInfo(s.serverId, s.sessionName, s.socketName,
                                              pane.displayLabel()),
        anchor);
    popover->adjustSize();
    popover->move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    popover->show();
    return popover;
}

} // namespace

TerminalPaneToolbarProviders TerminalPaneSessionProviders::make() {
    TerminalPaneToolbarProviders providers;
    providers.makeAgentBadge = [](AgentKind kind, QWidget* parent) -> QWidget* {
        return new AgentBadge(kind, AgentBadge::Style::prominent, parent);
    };
    providers.fillFavoriteMenu = [](QMenu& menu, TerminalPaneView& pane) {
        const TerminalPaneView::Session& s = pane.session();
        FavoriteMenus::addItems(menu, pane.services().favorites, s.serverId, s.sessionName,
                                s.socketName);
    };
    providers.addTagMenu = &paneTagMenu;
    providers.showInfoPopover = &paneInfoPopover;
    providers.openServerSessions = [](TerminalPaneView& pane, QUuid serverId) {
        Q_EMIT pane.windowEvents().openSidebar(
            WindowRequestInfo::selection(SidebarSelection::server(serverId)));
    };
    return providers;
}

void TerminalPaneSessionProviders::install() {
    TerminalPaneView::registerToolbarProviders(make());
}

} // namespace pelicarte
