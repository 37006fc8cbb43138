#pragma once

#include "PelicarteCore/diagnostics/ConnectionFailureCategory.h"

#include <optional>

namespace pelicarte::HostKeyChangeRecovery {

// Offer to trust a changed host key only when we know which host and port it belongs to.
bool shouldOfferReset(ConnectionFailureCategory category, const std::optional<QString>& host,
                      const std::optional<int>& port);

} // namespace pelicarte::HostKeyChangeRecovery
