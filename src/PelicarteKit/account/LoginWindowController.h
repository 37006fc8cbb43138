#pragma once

#include "PelicarteKit/account/SignInPresenting.h"

#include <QPointer>

namespace pelicarte {

class GatewaySession;
class LoginWindow;

// Opens the one sign-in window on demand, or raises the open one. GUI thread only.
class LoginWindowController : public SignInPresenting {
public:
    static LoginWindowController& shared();

    // Opens the window for the session, or brings the open one to the front (the session given
    // then is not applied again). Callers learn the outcome from the session.
    void show(GatewaySession& session) override;

    LoginWindow* window() const { return m_window; }

private:
    LoginWindowController() = default;

    // Closing the window in any way destroys it, which clears this pointer.
    QPointer<LoginWindow> m_window;
};

} // namespace pelicarte
