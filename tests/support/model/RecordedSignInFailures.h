#pragma once

#include "PelicarteKit/account/SignInFailureReporting.h"

#include <QList>

namespace pelicarte::testing {

// Keeps the failed sign-ins reported, telling telemetry nothing.
struct RecordedSignInFailures final : SignInFailureReporting {
    void reportSignInFailure(const TelemetryEvent& event) override { reported.append(event); }

    QList<TelemetryEvent> reported;
};

} // namespace pelicarte::testing
