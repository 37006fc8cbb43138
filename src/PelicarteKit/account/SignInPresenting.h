#pragma once

namespace pelicarte {

class GatewaySession;

// Puts the sign-in window in front of the user for the session; its outcome shows in the session.
class SignInPresenting {
public:
    virtual ~SignInPresenting() = default;

    virtual void show(GatewaySession& session) = 0;
};

} // namespace pelicarte
