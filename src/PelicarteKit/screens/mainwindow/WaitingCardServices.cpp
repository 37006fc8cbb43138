/*
 * Maps the model's services and one window's event bus onto the environment of the waiting cards.
 * It holds no state, so each call builds a fresh environment, and cards of different windows
 * differ here only in the bus passed in.
 */
#include "PelicarteKit/screens/mainwindow/WaitingCardServices.h"

#include "PelicarteKit/model/AppModel.h"

namespace pelicarte {

WaitingCardEnvironment waitingCardServices(AppModel& model, WindowEventBus& windowEvents) {
    // Names must stay in the declaration order of WaitingCardEnvironment. Fields not named here
    // keep their defaults until the caller sets them. Note that sessionRecovery and sessionWindows
    // receive the asking side of those services, despite their plain names.
    return {.statusSampling = model.statusSampling(),
            .sessionLabels = model.sessionLabels(),
            .savedServers = model.savedServers(),
            .sessionDirectory = model.sessionDirectory(),
            .staleSnapshots = model.staleSnapshots(),
            .workspaceList = model.workspaceList(),
            .sessionTitles = model.sessionTitles(),
            .favorites = model.favorites(),
            .favoriteReconnection = model.favoriteReconnection(),
            .steeringTriggers = model.steeringTriggers(),
            .steeringTriggersAsking = model.steeringTriggersAsking(),
            .steering = model.steering(),
            .steeringAsking = model.steeringAsking(),
            .accountResume = model.accountResume(),
            .accountResumeAsking = model.accountResumeAsking(),
            .sessionRecovery = model.sessionRecoveryAsking(),
            .sessionWindows = model.sessionWindowsAsking(),
            .agentCommands = model.agentCommandsAsking(),
            .storageNotices = model.storageNotices(),
            .preferences = model.preferences(),
            .gatewaySession = model.gatewaySession(),
            .windowEvents = windowEvents};
}

} // namespace pelicarte
