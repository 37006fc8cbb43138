#pragma once

#include "PelicarteKit/account/GatewayClientLifecycle.h"

#include <QString>

#include <optional>

namespace pelicarte {

// The signed-in state as the start restores it, read from the credential store in one go, so a
// locked keyring asks for its password once for all of it.
struct GatewayStoredState {
    // A key that is present and not empty.
    std::optional<QString> apiKey;
    std::optional<QString> userId;
    // A cookie that is present and not empty.
    std::optional<QString> sessionCookie;
    // The sign-out still to be confirmed with the identity service, if any.
    std::optional<GatewayClientLifecycle> pendingSignOut;

    bool operator==(const GatewayStoredState&) const = default;
};

} // namespace pelicarte
