#pragma once

#include "PelicarteKit/account/OwnerCheck.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace pelicarte {

// What the owner's password prompt asks whether a typed password is the owner's.
class OwnerPasswordChecking {
public:
    virtual ~OwnerPasswordChecking() = default;
    virtual QCoro::Task<OwnerCheck::PasswordCheck> check(QString password) = 0;
};

} // namespace pelicarte
