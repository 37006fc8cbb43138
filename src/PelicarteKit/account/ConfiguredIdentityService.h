#pragma once

#include "PelicarteKit/account/IdentityServiceConnecting.h"

namespace pelicarte {

// The configured identity service over a network access the caller keeps alive.
class ConfiguredIdentityService final : public IdentityServiceConnecting {
public:
    explicit ConfiguredIdentityService(QNetworkAccessManager* network) : m_network(network) {}
    IdentityServiceConnection connection() override;

private:
    QNetworkAccessManager* const m_network;
};

} // namespace pelicarte
