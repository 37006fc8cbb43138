#pragma once

#include "PelicarteKit/events/Published.h"

#include <QString>

#include <optional>

namespace pelicarte {

// The sign-in to the account as the screens show it.
class GatewaySessionReading {
public:
    // The account's key while signed in.
    virtual const Published<std::optional<QString>>& apiKey() const = 0;
    // The sentence of the sign-in's progress or failure.
    virtual const Published<QString>& statusMessage() const = 0;
    // While a key is being issued.
    virtual const Published<bool>& isMinting() const = 0;
    // The account refused the key: the user has to sign in again.
    virtual const Published<bool>& sessionExpired() const = 0;
    // The identity cookie of the sign-in page, while known.
    virtual const Published<std::optional<QString>>& sessionCookie() const = 0;

protected:
    ~GatewaySessionReading() = default;
};

} // namespace pelicarte
