#pragma once

#include "PelicarteCore/ssh/SSHTransports.h"

namespace pelicarte {

// The product's transports: libssh in process, and the system's ssh with its own configuration.
// A test may replace one of them.
class StandardSSHTransports : public SSHTransports {
public:
    virtual ~StandardSSHTransports() = default;

    QCoro::Task<std::shared_ptr<SSHConnection>>
    openInProcess(SSHConnectionParameters parameters,
                  std::shared_ptr<KnownHostsStoring> knownHosts) const override;
    QCoro::Task<std::shared_ptr<SSHConnection>> openSystemSSH(QString hostAlias) const override;
};

} // namespace pelicarte
