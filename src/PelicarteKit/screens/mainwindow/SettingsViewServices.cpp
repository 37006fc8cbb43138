#include "PelicarteKit/screens/mainwindow/SettingsViewServices.h"

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/servers/SharedServerViewer.h"

namespace pelicarte {

SettingsView::Services settingsViewServices(AppModel& model) {
    return {.storageNotices = model.storageNotices(),
            .deviceKey = model.deviceKey(),
            .gatewaySession = *model.gatewaySession(),
            .profileAvatar = model.profileAvatar(),
            .steering = model.steering(),
            .steeringAsking = model.steeringAsking(),
            .savedServers = model.savedServers(),
            .agentInstructionFiles = model.agentInstructionFiles(),
            .preferences = model.preferences(),
            .preferencesAsking = model.preferencesAsking(),
            .multiuserIdentity = model.sharedServerViewer().multiuserIdentity(),
            .curation = model.curation(),
            .curationAsking = model.curationAsking(),
            .cloudBackup = model.cloudBackup(),
            .workspaceList = model.workspaceList(),
            .workspaceListAsking = model.workspaceListAsking(),
            .diagnostics = model.diagnostics(),
            .credentialGate = model.credentialGate(),
            .liveDebugSupport = model.liveDebugSupport()};
}

} // namespace pelicarte
