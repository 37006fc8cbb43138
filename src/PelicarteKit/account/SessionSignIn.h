#pragma once

#include "PelicarteKit/account/SignInOpening.h"

namespace pelicarte {

class GatewaySession;
class SignInPresenting;

// The sign-in of the account's one session, through whoever presents the window.
class SessionSignIn final : public SignInOpening {
public:
    SessionSignIn(SignInPresenting& presenting, GatewaySession& session)
        : m_presenting(presenting), m_session(session) {}

    void openSignIn() override;

private:
    SignInPresenting& m_presenting;
    GatewaySession& m_session;
};

} // namespace pelicarte
