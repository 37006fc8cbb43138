#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace pelicarte {

// What the screens and other features ask of the sign-in to the account.
class GatewaySessionAsking {
public:
    // Ends when the sign-out is stored (or could not be: the status says why, and the user stays
    // signed in). A second call while one runs does nothing.
    virtual QCoro::Task<> signOut() = 0;
    // The account refused the key (a 401): the user has to sign in again.
    virtual void noteSessionExpired() = 0;
    // The identity cookie the credential store holds, if any, read off the GUI thread.
    virtual QCoro::Task<std::optional<QString>> storedSessionCookie() = 0;

protected:
    ~GatewaySessionAsking() = default;
};

} // namespace pelicarte
