// Wires the settings document and its sync to the features it reads and writes, and keeps the
// steps tests stand in for on the model.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SettingsSync.h"

namespace pelicarte {

std::unique_ptr<SettingsSync> AppModel::makeSettingsSync(const AppModelDependencies& dependencies) {
    SettingsSync::FollowUps followUps{
        .autoBackUpToCloud = [this] { return autoBackUpToCloud(); },
        .scheduleAutoBackup = [this] { scheduleAutoBackup(); },
        .mergeSyncedWorkspaces =
            [this](const QList<SyncedWorkspace>& workspaces) { mergeSyncedWorkspaces(workspaces); },
        .mergeTagsAdditively = [this](const QList<Tag>& tags) { mergeTagsAdditively(tags); },
        .mergeCannedPromptsAdditively =
            [this](const QList<CannedPrompt>& prompts) { mergeCannedPromptsAdditively(prompts); },
        .mergeSteeringPromptsAdditively =
            [this](const QList<SteeringPrompt>& prompts) {
                mergeSteeringPromptsAdditively(prompts);
            }};
    return std::make_unique<SettingsSync>(
        SettingsSync::Sources{
            .directory = m_sessionDirectory.get(),
            .workspaceList = m_workspaceList.get(),
            .curation = m_curation.get(),
            .steering = m_steering.get(),
            .preferences = m_preferences.get(),
            .cloudBackup = m_cloudBackup.get(),
            .session = dependencies.gatewaySession,
            .settingsSyncClient = [this] { return m_dependencies.settingsSyncClient; },
            .clock = [this] { return m_dependencies.clock(); },
            .loopSleep =
                [this](std::chrono::nanoseconds duration, CancellationToken cancellation) {
                    return m_dependencies.loopSleep(duration, std::move(cancellation));
                },
            .tagStore = dependencies.tagStore,
            .cannedPromptsStore = dependencies.cannedPromptsStore,
            .steeringPromptStore = dependencies.steeringPromptStore},
        std::move(followUps));
}

void AppModel::scheduleAutoBackup() {
    settingsSync().scheduleAutoBackup();
}

void AppModel::mergeSyncedWorkspaces(const QList<SyncedWorkspace>& workspaces) {
    settingsSync().mergeSyncedWorkspaces(workspaces);
}

void AppModel::mergeTagsAdditively(const QList<Tag>& tags) {
    settingsSync().mergeTagsAdditively(tags);
}

void AppModel::mergeCannedPromptsAdditively(const QList<CannedPrompt>& prompts) {
    settingsSync().mergeCannedPromptsAdditively(prompts);
}

void AppModel::mergeSteeringPromptsAdditively(const QList<SteeringPrompt>& prompts) {
    settingsSync().mergeSteeringPromptsAdditively(prompts);
}

} // namespace pelicarte
