#pragma once

#include "PelicarteKit/account/SignInPresenting.h"

namespace pelicarte::testing {

// Counts the sign-in windows asked for instead of showing one.
class RecordingSignIn final : public SignInPresenting {
public:
    void show(GatewaySession&) override { ++shows; }

    int shows = 0;
};

} // namespace pelicarte::testing
