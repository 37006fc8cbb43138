#pragma once

#include "PelicarteCore/diagnostics/TelemetryEvent.h"

#include <memory>

namespace pelicarte {

// Where a failed sign-in is reported.
class SignInFailureReporting {
public:
    virtual ~SignInFailureReporting() = default;

    virtual void reportSignInFailure(const TelemetryEvent& event) = 0;

    // The telemetry reporter.
    static std::shared_ptr<SignInFailureReporting> telemetry();
};

} // namespace pelicarte
