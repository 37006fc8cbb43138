#pragma once

#include "PelicarteCore/persistence/KnownHostsStoring.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/ssh/SSHConnectionParameters.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace pelicarte {

// Opens a connection over one of the two transports; tests put scripted connections in place.
class SSHTransports {
public:
    // In process, the host key checked against the store.
    virtual QCoro::Task<std::shared_ptr<SSHConnection>>
    openInProcess(SSHConnectionParameters parameters,
                  std::shared_ptr<KnownHostsStoring> knownHosts) const = 0;
    // Through the system's ssh and the user's configuration of the alias.
    virtual QCoro::Task<std::shared_ptr<SSHConnection>> openSystemSSH(QString hostAlias) const = 0;

protected:
    ~SSHTransports() = default;
};

} // namespace pelicarte
