#include "PelicarteKit/screens/mainwindow/WaitingCardServices.h"

#include "PelicarteKit/model/AppModel.h"

namespace pelicarte {

WaitingCardEnvironment waitingCardServices(AppModel& model) {
    WaitingCardEnvironment environment;
    environment.statusSampling = &model.statusSampling();
    environment.sessionLabels = &model.sessionLabels();
    environment.savedServers = &model.savedServers();
    environment.sessionDirectory = &model.sessionDirectory();
    environment.staleSnapshots = &model.staleSnapshots();
    environment.workspaceList = &model.workspaceList();
    environment.sessionTitles = &model.sessionTitles();
    environment.favorites = &model.favorites();
    environment.favoriteReconnection = &model.favoriteReconnection();
    environment.steeringTriggers = &model.steeringTriggers();
    environment.steeringTriggersAsking = &model.steeringTriggersAsking();
    environment.steering = &model.steering();
    environment.steeringAsking = &model.steeringAsking();
    environment.accountResume = &model.accountResume();
    environment.sessionRecovery = &model.sessionRecovery();
    environment.sessionWindows = &model.sessionWindowsAsking();
    environment.agentCommands = &model.agentCommands();
    environment.storageNotices = &model.storageNotices();
    environment.preferences = &model.preferences();
    environment.gatewaySession = model.gatewaySession();
    return environment;
}

} // namespace pelicarte
