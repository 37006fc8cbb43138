/*
 * Picks out of the application model the services that the settings view works with, so the view
 * depends on this bundle and not on the model.
 */
#include "PelicarteKit/mainwindow/SettingsViewServices.h"

#include "PelicarteKit/labels/SessionLabels.h"
#include "PelicarteKit/model/AppModel.h"

namespace pelicarte {

SettingsView::Services settingsViewServices(AppModel& model) {
    // The initialisers follow the declaration order of Services, as C++ requires. gatewaySession()
    // is dereferenced and so has to be set before settings are opened. The multiuser identity is
    // the one service reached through another, the session labels.
    return {.storageNotices = model.storageNotices(),
            .deviceKey = model.deviceKey(),
            .gatewaySession = *model.gatewaySession(),
            .profileAvatar = model.profileAvatar(),
            .steering = model.steering(),
            .savedServers = model.savedServers(),
            .agentInstructionFiles = model.agentInstructionFiles(),
            .preferences = model.preferences(),
            .multiuserIdentity = model.sessionLabels().multiuserIdentity(),
            .curation = model.curation(),
            .cloudBackup = model.cloudBackup(),
            .workspaceList = model.workspaceList(),
            .diagnostics = model.diagnostics(),
            .credentialGate = model.credentialGate(),
            .liveDebugSupport = model.liveDebugSupport()};
}

} // namespace pelicarte
