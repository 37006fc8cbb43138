#pragma once

#include "PelicarteKit/account/OwnerPasswordChecking.h"

namespace pelicarte {

// The system's own check of one user's password, run off the GUI thread.
class SystemPasswordCheck final : public OwnerPasswordChecking {
public:
    explicit SystemPasswordCheck(QString user) : m_user(std::move(user)) {}

    QCoro::Task<OwnerCheck::PasswordCheck> check(QString password) override;

private:
    const QString m_user;
};

} // namespace pelicarte
