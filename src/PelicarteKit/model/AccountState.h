#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QSet>
#include <QString>
#include <QUuid>

namespace pelicarte {

// The device key, token refreshes, the settings backup and the signed-in user's profile.
struct AccountState : ModelFeature {
    using ModelFeature::ModelFeature;

    Published<QString> devicePublicKeyOpenSSH{model, {}};
    Published<QSet<QUuid>> tokenRefreshInFlight{model, {}};
    Published<std::optional<QString>> cloudSyncStatus{model, {}};
    Published<bool> cloudSyncInFlight{model, false};
    Published<std::optional<QDateTime>> lastCloudSyncAt{model, {}};
    // The avatar: its bytes are set first, the picture right after; cleared together.
    Published<std::optional<QImage>> profileAvatar{model, {}};
    Published<std::optional<QByteArray>> profileAvatarPNG{model, {}};
    // The profile as last learned from the identity service; not published.
    std::optional<QString> profileUserId;
    std::optional<QString> profileOrganizationId;
    std::optional<QString> profileName;
    std::optional<QString> profileEmail;
};

} // namespace pelicarte
