/*
 * Gathers what the settings view needs from the model into one Services value, without creating or
 * changing anything itself. The overload without a hotkey supplies the process-wide one and passes
 * on to the other, so the mapping is written only once.
 */
#include "PelicarteKit/screens/mainwindow/SettingsViewServices.h"

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/screens/pane/TerminalDictationHotkey.h"
#include "PelicarteKit/servers/SharedServerViewer.h"

namespace pelicarte {

SettingsView::Services settingsViewServices(AppModel& model) {
    return settingsViewServices(model, TerminalDictationHotkey::shared());
}

// Designated initialisers must follow the declaration order in SettingsView::Services, so a new
// service goes at the matching place. The hotkey fills both the reading and the asking entry,
// which makes a change through one visible through the other. The caller keeps ownership of model
// and hotkey.
SettingsView::Services settingsViewServices(AppModel& model, TerminalDictationHotkey& hotkey) {
    return {.storageNotices = model.storageNotices(),
            .deviceKey = model.deviceKey(),
            .gatewaySession = model.gatewaySessionReading(),
            .gatewaySessionAsking = model.gatewaySessionAsking(),
            .signIn = model.signInOpening(),
            .profileAvatar = model.profileAvatar(),
            .profileAvatarAsking = model.profileAvatarAsking(),
            .steering = model.steering(),
            .steeringAsking = model.steeringAsking(),
            .savedServers = model.savedServers(),
            .agentInstructionFiles = model.agentInstructionFiles(),
            .agentInstructionFilesAsking = model.agentInstructionFilesAsking(),
            .preferences = model.preferences(),
            .preferencesAsking = model.preferencesAsking(),
            .multiuserIdentity = model.sharedServerViewer().multiuserIdentity(),
            .curation = model.curation(),
            .curationAsking = model.curationAsking(),
            .cloudBackup = model.cloudBackup(),
            .cloudBackupAsking = model.cloudBackupAsking(),
            .workspaceList = model.workspaceList(),
            .workspaceListAsking = model.workspaceListAsking(),
            .diagnostics = model.diagnosticsAsking(),
            .credentialGate = model.credentialGate(),
            .credentialGateAsking = model.credentialGateAsking(),
            .liveDebugSupport = model.liveDebugSupportAsking(),
            .dictationHotkey = hotkey,
            .dictationHotkeyAsking = hotkey};
}

} // namespace pelicarte
