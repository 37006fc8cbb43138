#pragma once

#include "PelicarteCore/telemetry/SavedIdentity.h"

#include <QList>

namespace pelicarte {

// The identities of the servers saved now.
class SavedIdentityListing {
public:
    virtual QList<SavedIdentity> savedIdentities() const = 0;

protected:
    ~SavedIdentityListing() = default;
};

} // namespace pelicarte
