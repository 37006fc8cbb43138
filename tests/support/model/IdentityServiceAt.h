#pragma once

#include "PelicarteKit/account/IdentityServiceConnecting.h"

#include <QString>

namespace pelicarte::testing {

// A test's own identity service at address over its network; counts the calls that reach it.
class IdentityServiceAt final : public IdentityServiceConnecting {
public:
    IdentityServiceAt(QNetworkAccessManager& network, QString address)
        : m_network(network), m_address(std::move(address)) {}
    IdentityServiceConnection connection() override {
        ++m_lookups;
        return {&m_network, IdentityServiceAddress::parse(m_address)};
    }
    int lookups() const { return m_lookups; }

private:
    QNetworkAccessManager& m_network;
    const QString m_address;
    int m_lookups = 0;
};

} // namespace pelicarte::testing
