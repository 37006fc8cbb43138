#pragma once

#include "PelicarteCore/concurrency/AppModelTaskScope.h"

#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

namespace pelicarte {

// What the screens ask of the agent accounts: a server's lookup, a new session on an account and
// a session moved to another one.
class TokenAccountsAsking {
public:
    // Never throws; at most one lookup per server at a time.
    virtual QCoro::Task<void> refreshTokenInventory(QUuid serverId,
                                                    AppModelTaskScope scope = {}) = 0;
    // The new account session's name, or none; throws only CancellationError.
    virtual QCoro::Task<std::optional<QString>>
    createSessionUsingToken(QUuid serverId, QString email, std::optional<QUuid> fileInto,
                            AppModelTaskScope scope = {}) = 0;
    // The session to replace, started again on the account given.
    struct AccountSwitch {
        QString replacing;
        std::optional<QString> socketName;
        QString withAccount;
        std::optional<QUuid> fileInto;
    };
    virtual QCoro::Task<std::optional<QString>>
    reconnectSessionUsingToken(QUuid serverId, AccountSwitch change,
                               AppModelTaskScope scope = {}) = 0;

protected:
    ~TokenAccountsAsking() = default;
};

} // namespace pelicarte
