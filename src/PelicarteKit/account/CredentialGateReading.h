#pragma once

namespace pelicarte {

// What the screens read of the owner's confirmation of sensitive steps.
class CredentialGateReading {
public:
    // Whether a confirmation asks the owner for their password at all.
    virtual bool asksOwner() const = 0;

protected:
    ~CredentialGateReading() = default;
};

} // namespace pelicarte
