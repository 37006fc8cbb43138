/*
 * Fills the environment through which waiting cards reach the model, and builds the two callbacks
 * that need more than a plain pointer. The environment owns none of these services: it holds
 * addresses and reference captures, so the model has to outlive the environment and its copies.
 */
#include "PelicarteKit/mainwindow/WaitingCardServices.h"

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/sessions/SessionContextEditor.h"
#include "PelicarteKit/steering/SteeringTriggers.h"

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
    environment.steering = &model.steering();
    environment.accountResume = &model.accountResume();
    environment.sessionRecovery = &model.sessionRecovery();
    environment.sessionWindows = &model.sessionWindows();
    environment.agentCommands = &model.agentCommands();
    environment.ensureWaitingDecisionSummary = waitingSummaryStarter(model.steeringTriggers());
    // Captures the individual services rather than the model. The gateway session is bound by
    // reference, so each editor is made with what that reference holds at the time of the call,
    // not when the environment was built.
    environment.makeContextEditor =
        [&steering = model.steering(), &notices = model.storageNotices(),
         &preferences = model.preferences(),
         &session = model.gatewaySession()](const SessionRef& ref, QWidget* parent) {
            // Each call makes a new editor and hands it the caller's parent widget.
            return new SessionContextEditor({steering, notices, preferences, session}, ref, nullptr,
                                            parent);
        };
    return environment;
}

// Adapts the cards' separate arguments to askForSummary, which takes server, session and optional
// socket as one value. An absent socket name is passed on as absent. The triggers are captured by
// reference and must outlive the returned callback.
WaitingCardEnvironment::SummaryStarter waitingSummaryStarter(SteeringTriggers& triggers) {
    return [&triggers](const QUuid& serverId, const QString& sessionName,
                       const std::optional<QString>& socketName, AwaitingState state) {
        triggers.askForSummary({serverId, sessionName, socketName}, state);
    };
}

} // namespace pelicarte
