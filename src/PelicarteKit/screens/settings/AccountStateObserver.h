#pragma once

#include "PelicarteKit/account/AccountDisplayState.h"

#include <functional>

class QObject;

namespace pelicarte {

class GatewaySessionReading;

namespace AccountStateObserver {

// Calls handler with the account state now, then after every change of the session's key or
// expired flag, while context lives.
void observe(const GatewaySessionReading& session, QObject* context,
             const std::function<void(AccountDisplayState)>& handler);

} // namespace AccountStateObserver
} // namespace pelicarte
