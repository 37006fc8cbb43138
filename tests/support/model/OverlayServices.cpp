#include "support/model/OverlayServices.h"

#include "PelicarteKit/screens/mainwindow/PaneFeatureViews.h"

namespace pelicarte::testing {

ToolReadingOverlay::Services overlayServicesWith(AppModel& model, SteeringTriggers& summaries) {
    const ToolReadingOverlay::Services all = readingOverlayServices(model);
    return {.preferences = all.preferences,
            .sessionLabels = all.sessionLabels,
            .profileAvatar = all.profileAvatar,
            .savedServers = all.savedServers,
            .steeringTriggers = summaries,
            .readingViewRecords = all.readingViewRecords,
            .readingFetches = all.readingFetches,
            .readingPaths = all.readingPaths,
            .agentCommands = all.agentCommands,
            .sessionNotifications = all.sessionNotifications};
}

} // namespace pelicarte::testing
