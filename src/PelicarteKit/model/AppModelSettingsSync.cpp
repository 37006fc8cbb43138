// Wires the settings document and its sync to the features it reads and writes.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/model/CloudBackup.h"
#include "PelicarteKit/model/SettingsSync.h"

namespace pelicarte {

// The stores and feature pointers are copied out of the model once, so the features must be built
// first and outlive the sync.
std::unique_ptr<SettingsSync> AppModel::Wiring::makeSettingsSync(AppModel& model) {
    // These follow-ups lead back to the very object being built here. They look it up through the
    // model on each call, which works only after the returned pointer has been stored there, so
    // the constructor must not run them.
    SettingsSync::FollowUps followUps{
        .scheduleAutoBackup = [&model] { model.settingsSync().scheduleAutoBackup(); },
        .mergeSyncedWorkspaces =
            [&model](const QList<SyncedWorkspace>& workspaces) {
                // Incoming lists pass by reference through the follow-up and are handed over
                // within the call, so no copy is made on the way.
                model.settingsSync().mergeSyncedWorkspaces(workspaces);
            },
        .mergeTagsAdditively =
            [&model](const QList<Tag>& tags) { model.settingsSync().mergeTagsAdditively(tags); },
        .mergeCannedPromptsAdditively =
            [&model](const QList<CannedPrompt>& prompts) {
                model.settingsSync().mergeCannedPromptsAdditively(prompts);
            },
        .mergeSteeringPromptsAdditively =
            [&model](const QList<SteeringPrompt>& prompts) {
                model.settingsSync().mergeSteeringPromptsAdditively(prompts);
            }};
    // Follow-ups are moved in as a separate argument from the sources: the sources are what the
    // sync reads and writes, the follow-ups are the steps it triggers.
    return std::make_unique<SettingsSync>(
        SettingsSync::Sources{
            .directory = model.m_sessionDirectory.get(),
            .savedServers = model.m_savedServers.get(),
            .workspaceList = model.m_workspaceList.get(),
            .curation = model.m_curation.get(),
            .steering = model.m_steering.get(),
            .preferences = model.m_preferences.get(),
            .cloudBackup = model.m_cloudBackup.get(),
            .session = model.m_dependencies.gatewaySession,
            .settingsSyncClient = model.m_dependencies.settingsSyncClient,
            .clock = model.m_dependencies.clock,
            .loopSleep = model.m_dependencies.loopSleep,
            .tagStore = model.m_dependencies.tagStore,
            .cannedPromptsStore = model.m_dependencies.cannedPromptsStore,
            .steeringPromptStore = model.m_dependencies.steeringPromptStore,
        },
        std::move(followUps));
}

} // namespace pelicarte
