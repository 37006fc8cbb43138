#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QUuid>

namespace pelicarte {

// The device key, token refreshes and the settings backup.
struct AccountState : ModelFeature {
    using ModelFeature::ModelFeature;

    Published<QString> devicePublicKeyOpenSSH{model, {}};
    Published<QSet<QUuid>> tokenRefreshInFlight{model, {}};
    Published<std::optional<QString>> cloudSyncStatus{model, {}};
    Published<bool> cloudSyncInFlight{model, false};
    Published<std::optional<QDateTime>> lastCloudSyncAt{model, {}};
};

} // namespace pelicarte
