#pragma once

#include "PelicarteCore/model/Server.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace pelicarte {

// What a feature asks of the owner's confirmation before it uses a saved login or takes a
// sensitive step.
class CredentialGateAsking {
public:
    // Returns when the server's saved login may be used: the owner confirms once per server and
    // run; throws SSHError::authenticationFailed when they do not.
    virtual QCoro::Task<void> authorizeStoredCredentialAccessBeforeConnection(Server server) = 0;
    // The owner's confirmation of a sensitive step, asked with the reason shown: true when they
    // confirmed. Where the check protects nothing (Pelicarte runs as root) it passes without
    // asking and the log names the step that went ahead.
    virtual QCoro::Task<bool> confirmOwner(QString reason, QString step) = 0;

protected:
    ~CredentialGateAsking() = default;
};

} // namespace pelicarte
