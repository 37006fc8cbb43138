#pragma once

#include "PelicarteKit/model/AppModel.h"

namespace pelicarte {

// The makers of the model's features, each defined beside the wiring of its feature.
struct AppModel::Wiring {
    // The model's diagnostic log, for a feature that writes to it.
    static std::function<DiagnosticLog&()> logOf(const AppModel& model) {
        return [log = model.m_dependencies.diagnosticLog]() -> DiagnosticLog& { return *log; };
    }
    static std::unique_ptr<WorkspaceList> makeWorkspaceList(AppModel& model);
    static std::unique_ptr<SessionWindows> makeSessionWindows(AppModel& model);
    static std::unique_ptr<SessionDiscovery> makeSessionDiscovery(AppModel& model);
};

} // namespace pelicarte
