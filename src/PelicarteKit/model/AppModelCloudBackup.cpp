// Wires the settings backup to the sign-in, its client and stores, and the settings document.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/model/CloudBackup.h"
#include "PelicarteKit/model/SettingsSync.h"

#include "PelicarteCore/persistence/DefaultsStore.h"

namespace pelicarte {

std::unique_ptr<CloudBackup>
AppModel::Wiring::makeCloudBackup(AppModel& model, const AppModelDependencies& dependencies) {
    CloudBackup::FollowUps followUps{
        .snapshotSettingsForSync =
            [&model] { return model.settingsSync().snapshotSettingsForSync(); },
        .applySyncedSettings =
            [&model](const SettingsSyncPayload& payload, const QSet<QString>& absentMembers) {
                model.settingsSync().applySyncedSettings(payload, absentMembers);
            },
        .autoSyncFromCloudOnLaunch =
            [&model] { return model.settingsSync().autoSyncFromCloudOnLaunch(); }};
    return std::make_unique<CloudBackup>(
        CloudBackup::Sources{
            .account = model.m_account.get(),
            .session = dependencies.gatewaySession,
            .settingsSyncClient = [&model] { return model.m_dependencies.settingsSyncClient; },
            .standardDefaults = [&model]() -> DefaultsStore& {
                return *model.m_dependencies.standardDefaults;
            },
            .clock = [&model] { return model.m_dependencies.clock(); }},
        std::move(followUps));
}

} // namespace pelicarte
