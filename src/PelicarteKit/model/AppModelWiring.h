#pragma once

#include "PelicarteKit/model/AppModel.h"

namespace pelicarte {

// The makers of the model's features, each defined beside the wiring of its feature.
struct AppModel::Wiring {
    // The model's diagnostic log, for a feature that writes to it.
    static std::function<DiagnosticLog&()> logOf(const AppModel& model) {
        return [log = model.m_dependencies.diagnosticLog]() -> DiagnosticLog& { return *log; };
    }
    static std::unique_ptr<Curation> makeCuration(AppModel& model);
    static std::unique_ptr<WorkspaceList> makeWorkspaceList(AppModel& model);
    static std::unique_ptr<SessionWindows> makeSessionWindows(AppModel& model);
    static std::unique_ptr<FocusRun> makeFocusRun(AppModel& model);
    static std::unique_ptr<TokenAccounts> makeTokenAccounts(AppModel& model);
    static std::unique_ptr<DoSomethingForMe> makeDoSomethingForMe(AppModel& model);
    static std::unique_ptr<AgentDelivery> makeAgentDelivery(AppModel& model);
    static std::unique_ptr<AgentCommands> makeAgentCommands(AppModel& model);
    static std::unique_ptr<Steering> makeSteering(AppModel& model);
    static std::unique_ptr<SteeringTriggers> makeSteeringTriggers(AppModel& model);
    static std::unique_ptr<SessionNotifications> makeSessionNotifications(AppModel& model);
    static std::unique_ptr<AgentInstructionFiles> makeAgentInstructionFiles(AppModel& model);
};

} // namespace pelicarte
