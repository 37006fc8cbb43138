#include "PelicarteKit/screens/mainwindow/PaneFeatureViews.h"

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/steering/views/SteerPopover.h"
#include "PelicarteKit/steering/views/SteeringSuggestionBanner.h"
#include "PelicarteKit/viewing/SessionViewing.h"

#include <QTimer>

namespace pelicarte {

namespace {

// A plain coroutine, not a capturing lambda: its arguments live in its own frame.
QCoro::Task<QString> uploadThroughPane(QPointer<TerminalPaneView> pane, QString localFile,
                                       QString extension, Server server) {
    if (!pane)
        throw RemoteFileUploadError::noLiveConnection();
    co_return co_await pane->uploadForReading(std::move(localFile), std::move(extension),
                                              std::move(server));
}

// The overlay of the pane's current session; its close hides the tool activity in the viewing.
QWidget* readingOverlayOver(TerminalPaneView& pane, ToolReadingOverlay::Services services,
                            SessionViewing& viewing, QWidget* parent) {
    const TerminalPaneView::Session& session = pane.session();
    const SessionStateKey key = pane.stateKey();
    const QString built = pane.paneIdentity();
    ToolReadingOverlay::Inputs inputs{
        .serverId = session.serverId,
        .sessionName = session.sessionName,
        .socketName = session.socketName,
        .title = session.title,
        .connection = ReadingPaneConnectionStatus::connected,
        .paneCurrentIdentity =
            [pane = QPointer<TerminalPaneView>(&pane), built] {
                return pane && !pane->paneSessionIdentity().isEmpty() ? pane->paneSessionIdentity()
                                                                      : built;
            },
    };
    ToolReadingOverlay::Dependencies dependencies;
    // Uploads share the pane's private folder on the server and its names of each second.
    dependencies.upload = [pane = QPointer<TerminalPaneView>(&pane)](
                              QString localFile, QString extension, Server server) {
        return uploadThroughPane(pane, std::move(localFile), std::move(extension),
                                 std::move(server));
    };
    auto* const overlay = new ToolReadingOverlay(std::move(inputs), pane, std::move(services),
                                                 std::move(dependencies), parent);
    QObject::connect(overlay, &ToolReadingOverlay::closeRequested, &viewing, [&viewing, key] {
        viewing.toggleHideToolActivity(key.serverId, key.sessionName, key.socketName);
    });
    TerminalSessionModel& terminal = pane.sessionModel();
    const auto follow = [overlay, &terminal](bool) {
        overlay->setConnection(
            terminal.connectionEnded().get()       ? ReadingPaneConnectionStatus::disconnected
            : terminal.reconnectLoopActive().get() ? ReadingPaneConnectionStatus::reconnecting
                                                 : ReadingPaneConnectionStatus::connected);
    };
    // Delivered before the value is stored: read it once the write is done.
    terminal.connectionEnded().subscribe(overlay, [overlay, follow](bool) {
        QTimer::singleShot(0, overlay, [follow] { follow(true); });
    });
    terminal.reconnectLoopActive().subscribe(overlay, [overlay, follow](bool) {
        QTimer::singleShot(0, overlay, [follow] { follow(true); });
    });
    return overlay;
}

} // namespace

ToolReadingOverlay::Services readingOverlayServices(const TerminalPaneServices& services) {
    return {.preferences = services.preferences,
            .sessionLabels = services.labels,
            .profileAvatar = services.profileAvatar,
            .savedServers = services.savedServers,
            .steeringTriggers = services.steeringTriggers,
            .readingViewRecords = services.readingViewRecords,
            .readingFetches = services.readingFetches,
            .readingPaths = services.readingPaths,
            .agentCommands = services.agentCommands,
            .sessionNotifications = services.sessionNotifications};
}

ToolReadingOverlay::Services readingOverlayServices(AppModel& model) {
    return readingOverlayServices(terminalPaneServicesOf(model));
}

QWidget* PaneFeatureViews::makeOverlay(TerminalPaneView& pane, QWidget* parent) const {
    return readingOverlayOver(pane, readingOverlayServices(pane.services()),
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
