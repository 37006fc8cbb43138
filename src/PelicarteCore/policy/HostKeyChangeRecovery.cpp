/*
 * Offers the reset for a mismatched key, not for an unknown one, and treats an empty host like an
 * absent one.
 */
#include "PelicarteCore/policy/HostKeyChangeRecovery.h"

namespace pelicarte::HostKeyChangeRecovery {

bool shouldOfferReset(ConnectionFailureCategory category, const std::optional<QString>& host,
                      const std::optional<int>& port) {
    return category == ConnectionFailureCategory::hostKeyMismatch && host && !host->isEmpty() &&
           port.has_value();
}

} // namespace pelicarte::HostKeyChangeRecovery
