#pragma once

#include "support/SshServer.h"
#include "support/SystemSshTestConnection.h"

#include "PelicarteCore/ssh/SSHConnectionFactory.h"

namespace pelicarte::testing {

// Connects to the loopback sshd through the system ssh, whatever the server's host name and
// sign-in method.
class LoopbackConnectionFactory : public SSHConnectionFactoryProviding {
public:
    explicit LoopbackConnectionFactory(const SshServer& loopback) : m_loopback(loopback) {}
    QCoro::Task<std::shared_ptr<SSHConnection>> connect(Server) override {
        co_return systemSshConnection(m_loopback);
    }

private:
    const SshServer& m_loopback;
};

} // namespace pelicarte::testing
