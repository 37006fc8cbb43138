#pragma once

#include "PelicarteKit/model/AppModel.h"

namespace pelicarte {

// The makers of the model's features, each defined beside the wiring of its feature.
struct AppModel::Wiring {
    // The model's diagnostic log, for a feature that writes to it.
    static std::function<DiagnosticLog&()> logOf(const AppModel& model) {
        return [log = model.m_dependencies.diagnosticLog]() -> DiagnosticLog& { return *log; };
    }
    static std::unique_ptr<StatusSampling> makeStatusSampling(AppModel& model);
    static std::unique_ptr<Curation> makeCuration(AppModel& model);
    static std::unique_ptr<WorkspaceList> makeWorkspaceList(AppModel& model);
    static std::unique_ptr<Favorites> makeFavorites(AppModel& model);
    static std::unique_ptr<SessionTitles> makeSessionTitles(AppModel& model);
    static std::unique_ptr<SessionGroups> makeSessionGroups(AppModel& model);
    static std::unique_ptr<DetachedConversations> makeDetachedConversations(AppModel& model);
    static std::unique_ptr<SessionWindows> makeSessionWindows(AppModel& model);
    static std::unique_ptr<FocusRun> makeFocusRun(AppModel& model);
    static std::unique_ptr<DetachedAssists> makeDetachedAssists(AppModel& model);
    static std::unique_ptr<TokenAccounts> makeTokenAccounts(AppModel& model);
    static std::unique_ptr<AccountResume> makeAccountResume(AppModel& model);
    static std::unique_ptr<DoSomethingForMe> makeDoSomethingForMe(AppModel& model);
    static std::unique_ptr<AgentDelivery> makeAgentDelivery(AppModel& model);
    static std::unique_ptr<AgentCommands> makeAgentCommands(AppModel& model);
    static std::unique_ptr<Steering> makeSteering(AppModel& model);
    static std::unique_ptr<SteeringTriggers> makeSteeringTriggers(AppModel& model);
    static std::unique_ptr<SessionNotifications> makeSessionNotifications(AppModel& model);
    static std::unique_ptr<AgentInstructionFiles> makeAgentInstructionFiles(AppModel& model);
    static std::unique_ptr<SessionLabels> makeSessionLabels(AppModel& model);
    static std::unique_ptr<SessionUpkeep> makeSessionUpkeep(AppModel& model);
    static std::unique_ptr<SessionDiscovery> makeSessionDiscovery(AppModel& model);
    static std::unique_ptr<BackgroundWork> makeBackgroundWork(AppModel& model);
    // The first listed session of the server with this name and exactly this socket.
    static const TmuxSession* listedSession(const AppModel& model, const SessionStateKey& key);
    // The connection and attempt steps that the new sessions and the recoveries run under.
    static std::unique_ptr<SessionCreation> makeSessionCreation(AppModel& model);
    static std::unique_ptr<SessionRecovery> makeSessionRecovery(AppModel& model);
};

} // namespace pelicarte
