// Wires the settings backup to the sign-in, its client and its stores.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/model/CloudBackup.h"
#include "PelicarteKit/preferences/DefaultsStore.h"

namespace pelicarte {

std::unique_ptr<CloudBackup> AppModel::Wiring::makeCloudBackup(AppModel& model) {
    return std::make_unique<CloudBackup>(CloudBackup::Sources{
        .model = &model,
        .session = model.m_dependencies.gatewaySession,
        .settingsSyncClient = model.m_dependencies.settingsSyncClient,
        .standardDefaults = [store = model.m_dependencies.standardDefaults]() -> DefaultsStore& {
            return *store;
        },
        .clock = model.m_dependencies.clock});
}

} // namespace pelicarte
