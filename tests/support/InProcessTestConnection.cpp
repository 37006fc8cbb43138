/*
 * Signs in to the test server with its client key and hands back the open connection once the
 * opening task has finished.
 */
#include "support/InProcessTestConnection.h"

#include "PelicarteCore/persistence/InMemoryKnownHostsStore.h"

#include "support/RunTask.h"
#include "support/SshServer.h"

namespace pelicarte::testing {

std::shared_ptr<InProcessSSHConnection> inProcessSshConnection(const SshServer& server) {
    const SSHConnectionParameters login{
        server.host(), server.port(), server.keyUser(),
        SSHConnectionParameters::PrivateKeyBytes{server.clientPrivateKey(), std::nullopt},
        std::nullopt};
    // The known hosts store is new for each call, so connections share no remembered host keys.
    return runTask(
        InProcessSSHConnection::open(login, std::make_shared<InMemoryKnownHostsStore>()));
}

} // namespace pelicarte::testing
