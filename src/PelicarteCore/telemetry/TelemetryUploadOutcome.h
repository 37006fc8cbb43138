#pragma once

namespace pelicarte {

// How the intake answered one chunk, as far as the drain cares.
enum class TelemetryUploadOutcome {
    delivered,
    permanentlyRejected,
    transientFailure,
    payloadTooLarge,
};

} // namespace pelicarte
