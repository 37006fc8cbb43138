/*
 * Builds the overlay for one reading pane and ties it to that pane. The session key and title are
 * copied once, while the current identity is asked of the pane at each call. A close request goes
 * to the pane's viewing object, and changes to the pane's two connection flags reach the overlay
 * one event loop turn later. The pane is held by reference throughout, so it has to outlive the
 * overlay.
 */
#include "PelicarteKit/reading/views/ToolReadingOverlay.h"

#include "PelicarteKit/reading/views/ReadingPane.h"
#include "PelicarteKit/viewing/SessionViewingAsking.h"

#include <QTimer>

namespace pelicarte {

namespace {

// An ended connection wins: with both flags true the pane reads as disconnected, not reconnecting.
ReadingPaneConnectionStatus connectionOf(const ReadingPane& pane) {
    if (pane.connectionEnded().get())
        return ReadingPaneConnectionStatus::disconnected;
    if (pane.reconnectLoopActive().get())
        return ReadingPaneConnectionStatus::reconnecting;
    return ReadingPaneConnectionStatus::connected;
}

// The overlay shows the pane's connection as it changes.
void followConnection(ToolReadingOverlay& overlay, const ReadingPane& pane) {
    // Delivered before the value is stored: read it once the write is done.
    const auto follow = [&overlay, &pane](bool) {
        // The overlay is the timer's context object, so a call still waiting when the overlay is
        // destroyed is dropped.
        QTimer::singleShot(0, &overlay,
                           [&overlay, &pane] { overlay.setConnection(connectionOf(pane)); });
    };
    pane.connectionEnded().subscribe(&overlay, follow);
    pane.reconnectLoopActive().subscribe(&overlay, follow);
}

} // namespace

QWidget* ToolReadingOverlay::makeForPane(ReadingPane& pane, QWidget* parent) {
    const SessionStateKey key = pane.stateKey();
    const QString built = pane.paneIdentity();
    Inputs inputs{
        .serverId = key.serverId,
        .sessionName = key.sessionName,
        .socketName = key.socketName,
        .title = pane.sessionTitle(),
        .connection = ReadingPaneConnectionStatus::connected,
        .paneCurrentIdentity =
            [&pane, built] {
                // The identity from build time stands in while the pane reports an empty one.
                return pane.paneSessionIdentity().isEmpty() ? built : pane.paneSessionIdentity();
            },
    };
    Dependencies dependencies;
    // Uploads share the pane's private folder on the server and its names of each second.
    dependencies.uploads = &pane;
    auto* const overlay = new ToolReadingOverlay(std::move(inputs), pane, pane.readingServices(),
                                                 std::move(dependencies), parent);
    SessionViewingAsking& viewing = pane.viewing();
    // The key is captured by value, so closing acts on the session the overlay was built for.
    connect(overlay, &ToolReadingOverlay::closeRequested, overlay, [&viewing, key] {
        viewing.toggleHideToolActivity(key.serverId, key.sessionName, key.socketName);
    });
    followConnection(*overlay, pane);
    return overlay;
}

} // namespace pelicarte
