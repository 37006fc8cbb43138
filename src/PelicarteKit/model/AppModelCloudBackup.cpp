// Wires the settings backup to the sign-in, its client and stores, and the settings document.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/CloudBackup.h"
#include "PelicarteKit/model/DefaultsStore.h"
#include "PelicarteKit/model/SettingsSync.h"

namespace pelicarte {

std::unique_ptr<CloudBackup> AppModel::makeCloudBackup(const AppModelDependencies& dependencies) {
    CloudBackup::FollowUps followUps{
        .snapshotSettingsForSync = [this] { return settingsSync().snapshotSettingsForSync(); },
        .applySyncedSettings =
            [this](const SettingsSyncPayload& payload, const QSet<QString>& absentMembers) {
                settingsSync().applySyncedSettings(payload, absentMembers);
            },
        .autoSyncFromCloudOnLaunch = [this] { return settingsSync().autoSyncFromCloudOnLaunch(); }};
    return std::make_unique<CloudBackup>(
        CloudBackup::Sources{
            .account = m_account.get(),
            .session = dependencies.gatewaySession,
            .settingsSyncClient = [this] { return m_dependencies.settingsSyncClient; },
            .standardDefaults = [this]() -> DefaultsStore& {
                return *m_dependencies.standardDefaults;
            },
            .clock = [this] { return m_dependencies.clock(); }},
        std::move(followUps));
}

QCoro::Task<void> AppModel::autoBackUpToCloud() {
    return cloudBackup().autoBackUpToCloud();
}

} // namespace pelicarte
