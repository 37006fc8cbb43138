#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace pelicarte {

// The device key and the settings backup.
struct AccountState : ModelFeature {
    using ModelFeature::ModelFeature;

    Published<QString> devicePublicKeyOpenSSH{model, {}};
    Published<std::optional<QString>> cloudSyncStatus{model, {}};
    Published<bool> cloudSyncInFlight{model, false};
    Published<std::optional<QDateTime>> lastCloudSyncAt{model, {}};
};

} // namespace pelicarte
