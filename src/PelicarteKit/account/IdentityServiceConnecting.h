#pragma once

#include "PelicarteKit/account/IdentityServiceRequest.h"

namespace pelicarte {

// Makes the connection of one identity call, asked for on each call that reaches the service.
class IdentityServiceConnecting {
public:
    virtual IdentityServiceConnection connection() = 0;

protected:
    ~IdentityServiceConnecting() = default;
};

} // namespace pelicarte
