#pragma once

#include "PelicarteCore/ssh/SSHConnection.h"

#include <QString>

namespace pelicarte::testing {

class SshServer;

// A connection that runs each command through /usr/bin/ssh with the fixture's client
// configuration: a real sshd, for tests of code that only needs the connection interface.
// Terminals are "ssh -tt" processes; they cannot report drawing or change size.
class SystemSshTestConnection : public SSHConnection {
public:
    explicit SystemSshTestConnection(const SshServer& server);

protected:
    QCoro::Task<QString> doRunCommand(QString command, CancellationToken cancellation) override;
    QCoro::Task<std::shared_ptr<SSHTerminalChannel>> doOpenTerminal(int initialColumns,
                                                                    int initialRows) override;
    QCoro::Task<void> doClose() override;

private:
    QString m_config;
};

} // namespace pelicarte::testing
