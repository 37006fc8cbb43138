/*
 * Runs the key installation and the connection test against two ports of this computer, one closed
 * and one that accepts but stays mute, and checks that both failures give the user the same
 * headline. headlinesFor() performs both attempts with fresh in-memory stores, catches their
 * exceptions and turns them into headlines through AddServerRules. No sheet is involved.
 */
#include "PelicarteKit/servers/views/AddServerRules.h"

#include "PelicarteCore/persistence/InMemoryKnownHostsStore.h"
#include "PelicarteCore/persistence/InMemorySecretStore.h"
#include "PelicarteCore/ssh/DeviceKey.h"
#include "PelicarteCore/ssh/DeviceKeyFolder.h"
#include "PelicarteCore/ssh/KeyInstaller.h"
#include "PelicarteCore/ssh/SSHConnectionFactory.h"

#include "support/RunTask.h"

#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pelicarte {
namespace {

using testing::runTask;

// A port on 127.0.0.1 that nothing listens on.
int closedPort() {
    // Port 0 lets the system choose a free port. The number is read before probe is destroyed at
    // the return, which closes the port again.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A socket on 127.0.0.1 that takes connections into its backlog and never says a word.
class SilentPort {
public:
    // Never calls accept(): the kernel completes the handshake for connections in the backlog, so
    // a client connects and then waits for a greeting. This needs no event loop and no thread.
    SilentPort() : m_socket(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto* const generic = reinterpret_cast<sockaddr*>(&address);
        // Evaluated from left to right: bind with port 0 picks a port, listen opens it, and
        // getsockname writes the chosen port back into address, in network byte order, for ntohs
        // below.
        if (::bind(m_socket, generic, length) != 0 || ::listen(m_socket, 8) != 0 ||
            ::getsockname(m_socket, generic, &length) != 0)
            throw std::runtime_error("no silent port");
        m_port = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(m_socket); }
    // A copy would close the same descriptor a second time.
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    int port() const { return m_port; }

private:
    int m_socket;
    int m_port = 0;
};

// The headlines of both proofs against this computer's port: the key installation and the
// connection test.
std::pair<QString, QString> headlinesFor(const QString& host, int port) {
    const auto secretStore = std::make_shared<InMemorySecretStore>();
    const auto knownHosts = std::make_shared<InMemoryKnownHostsStore>();
    const Ed25519PrivateKey key = Ed25519PrivateKey::generate();
    // Saved under the account that the server's authMethod names below; the connection test looks
    // the key up by that name.
    secretStore->save(key.rawRepresentation(), DeviceKey::secretStoreAccount);
    std::exception_ptr installFailure;
    try {
        runTask(KeyInstaller::installKey(DeviceKey::publicKeyOpenSSHString(key, "test"), host, port,
                                         QStringLiteral("me"), QStringLiteral("pw"), knownHosts,
                                         30));
    } catch (...) {
        // Kept rather than handled here, so that the connection test runs as well and both errors
        // are translated together.
        installFailure = std::current_exception();
    }
    // A fresh folder without a key file, so the key comes from the secret store. Declared before
    // the factory, it lasts through the attempt.
    const QTemporaryDir keyFolder;
    SSHConnectionFactory::Dependencies connections;
    connections.deviceKeyFile = std::make_shared<DeviceKeyFolder>(keyFolder.path());
    SSHConnectionFactory factory(secretStore, knownHosts, false, connections);
    Server server;
    server.hostname = host;
    server.port = port;
    server.username = QStringLiteral("me");
    server.authMethod = ServerAuthMethod::deviceKey(DeviceKey::secretStoreAccount);
    std::exception_ptr testFailure;
    try {
        runTask(factory.connect(server));
    } catch (...) {
        testFailure = std::current_exception();
    }
    // A proof that succeeds leaves no error to translate, so the test stops with an exception
    // instead of comparing headlines.
    if (!installFailure || !testFailure)
        throw std::runtime_error("a proof went through");
    // The first half of each pair is the headline; the detail text is not compared.
    return {AddServerRules::splitInstallError(installFailure, host, port).first,
            AddServerRules::splitInstallError(testFailure, host, port).first};
}

TEST(AddServerRulesIntegration, ThisComputersRefusedAndSilentPortsAreToldApart) {
    const int refused = closedPort();
    const QString refusedHeadline =
        QStringLiteral("This computer (localhost) refused the connection on port %1: no SSH "
                       "server is listening there. Turn on the SSH server (sshd) on this "
                       "computer, or check the port number, then try again.")
            .arg(refused);
    EXPECT_EQ(headlinesFor(QStringLiteral("localhost"), refused),
              std::make_pair(refusedHeadline, refusedHeadline));

    // Stays open until the end of the test, so both attempts meet the same mute port.
    const SilentPort silent;
    const QString silentHeadline =
        QStringLiteral("This computer (127.0.0.1) didn't answer on port %1. Something is "
                       "listening there but not answering as an SSH server would: check the port "
                       "number, then try again.")
            .arg(silent.port());
    EXPECT_EQ(headlinesFor(QStringLiteral("127.0.0.1"), silent.port()),
              std::make_pair(silentHeadline, silentHeadline));
}

} // namespace
} // namespace pelicarte
