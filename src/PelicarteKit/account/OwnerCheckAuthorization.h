#pragma once

#include "PelicarteKit/account/OwnerAuthorizing.h"

namespace pelicarte {

// The owner's password, checked by the system.
class OwnerCheckAuthorization final : public OwnerAuthorizing {
public:
    QCoro::Task<bool> authorize(QString reason) override;
};

} // namespace pelicarte
