/*
 * Narrows the pane's bundle of services to the smaller one a readable overlay takes, handing the
 * same objects on under that struct's own field names.
 */
#include "PelicarteKit/screens/pane/TerminalPaneServices.h"

#include "PelicarteKit/reading/views/ReadingOverlayServices.h"

namespace pelicarte {

ReadingOverlayServices readingOverlayServices(const TerminalPaneServices& services) {
    // C++ wants designated initializers in the order the fields are declared, so a new entry goes
    // in at its place in ReadingOverlayServices.
    return {.preferences = services.preferences,
            .sessionLabels = services.labels,
            .profileAvatar = services.profileAvatar,
            .savedServers = services.savedServers,
            .steeringTriggers = services.steeringTriggers,
            .steeringTriggersAsking = services.steeringTriggersAsking,
            .readingViewRecords = services.readingViewRecords,
            .readingFetches = services.readingFetches,
            .readingPaths = services.readingPaths,
            .agentCommands = services.agentCommands,
            .sessionNotifications = services.sessionNotifications};
}

} // namespace pelicarte
