#include "PelicarteKit/screens/mainwindow/PaneFeatureViews.h"

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/steering/SteerPopover.h"
#include "PelicarteKit/steering/SteeringSuggestionBanner.h"

namespace pelicarte {

ToolReadingOverlay::Services readingOverlayServices(const TerminalPaneServices& services) {
    return {.preferences = services.preferences,
            .sessionLabels = services.labels,
            .profileAvatar = services.profileAvatar,
            .savedServers = services.savedServers,
            .steeringTriggers = services.steeringTriggers,
            .readingOverlay = services.readingOverlay,
            .readingFetches = services.readingFetches,
            .readingPaths = services.readingPaths,
            .agentCommands = services.agentCommands,
            .sessionNotifications = services.sessionNotifications};
}

ToolReadingOverlay::Services readingOverlayServices(AppModel& model) {
    return readingOverlayServices(terminalPaneServicesOf(model));
}

QWidget* PaneFeatureViews::makeOverlay(TerminalPaneView& pane, QWidget* parent) const {
    return ToolReadingOverlay::makeForPane(pane, readingOverlayServices(pane.services()),
                                           pane.services().viewing, parent);
}

QWidget* PaneFeatureViews::makeBanner(TerminalPaneView& pane, QWidget* parent) const {
    const TerminalPaneView::Session& session = pane.session();
    return SteeringSuggestionBanner::makeForPane(
        pane, pane.services().steering, {session.serverId, session.sessionName, session.socketName},
        parent);
}

QWidget* PaneFeatureViews::showPopover(TerminalPaneView& pane, QWidget* anchor) const {
    const TerminalPaneServices& services = pane.services();
    const TerminalPaneView::Session& session = pane.session();
    return SteerPopover::makeForPane(services.steering, *services.gatewaySession,
                                     {session.serverId, session.sessionName, session.socketName},
                                     anchor);
}

} // namespace pelicarte
