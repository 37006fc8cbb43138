#pragma once

#include <QString>
#include <QtGlobal>

namespace pelicarte {

// This installation's client instance as the identity service sees it when a key is minted or
// revoked: its id and the generation the request belongs to.
struct GatewayClientLifecycle {
    QString instanceId;
    qint64 generation = 0;

    bool operator==(const GatewayClientLifecycle&) const = default;
};

} // namespace pelicarte
