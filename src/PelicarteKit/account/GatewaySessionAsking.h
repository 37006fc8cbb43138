#pragma once

#include <QCoro/QCoroTask>

namespace pelicarte {

// What the screens ask of the sign-in to the account.
class GatewaySessionAsking {
public:
    // Ends when the sign-out is stored (or could not be: the status says why, and the user stays
    // signed in). A second call while one runs does nothing.
    virtual QCoro::Task<> signOut() = 0;

protected:
    ~GatewaySessionAsking() = default;
};

} // namespace pelicarte
