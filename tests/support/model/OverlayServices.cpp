/*
 * Builds the services of a reading overlay from a model by way of the terminal pane's services.
 * The second builder starts from the first one's result and copies it member by member, putting
 * the given summaries where the model's own would stand.
 */
#include "support/model/OverlayServices.h"

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/screens/pane/TerminalPaneServices.h"
#include "PelicarteKit/steering/SteeringTriggers.h"

namespace pelicarte::testing {

ReadingOverlayServices overlayServicesOf(AppModel& model) {
    return readingOverlayServices(terminalPaneServicesOf(model));
}

ReadingOverlayServices overlayServicesWith(AppModel& model, SteeringTriggers& summaries) {
    const ReadingOverlayServices all = overlayServicesOf(model);
    // Both steering members take the same object.
    return {.preferences = all.preferences,
            .sessionLabels = all.sessionLabels,
            .profileAvatar = all.profileAvatar,
            .savedServers = all.savedServers,
            .steeringTriggers = summaries,
            .steeringTriggersAsking = summaries,
            .readingViewRecords = all.readingViewRecords,
            .readingFetches = all.readingFetches,
            .readingPaths = all.readingPaths,
            .agentCommands = all.agentCommands,
            .sessionNotifications = all.sessionNotifications};
}

} // namespace pelicarte::testing
