/*
 * Forwards each request to the open function of the matching connection class and awaits it there,
 * so an exception thrown while opening passes through to the caller; the by-value arguments are
 * moved on, not copied.
 */
#include "PelicarteCore/ssh/StandardSSHTransports.h"

#include "PelicarteCore/ssh/InProcessSSHConnection.h"
#include "PelicarteCore/ssh/SystemSSHConnection.h"

namespace pelicarte {

QCoro::Task<std::shared_ptr<SSHConnection>>
StandardSSHTransports::openInProcess(SSHConnectionParameters parameters,
                                     std::shared_ptr<KnownHostsStoring> knownHosts) const {
    co_return co_await InProcessSSHConnection::open(std::move(parameters), std::move(knownHosts));
}

QCoro::Task<std::shared_ptr<SSHConnection>>
StandardSSHTransports::openSystemSSH(QString hostAlias) const {
    co_return co_await SystemSSHConnection::open(std::move(hostAlias), std::nullopt);
}

} // namespace pelicarte
