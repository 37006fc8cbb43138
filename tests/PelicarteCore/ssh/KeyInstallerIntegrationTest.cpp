#include "PelicarteCore/persistence/InMemoryKnownHostsStore.h"
#include "PelicarteCore/persistence/InMemorySecretStore.h"
#include "PelicarteCore/ssh/DeviceKey.h"
#include "PelicarteCore/ssh/DeviceKeyFileStore.h"
#include "PelicarteCore/ssh/InProcessSSHConnection.h"
#include "PelicarteCore/ssh/KeyInstaller.h"

#include "support/RunTask.h"
#include "support/SshServer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::runProgram;
using pelicarte::testing::runTask;
using pelicarte::testing::SshServer;

namespace {

class KeyInstallerIntegration : public ::testing::Test {
protected:
    void SetUp() override {
        key = DeviceKey::ensureExists(secretStore, fileStore);
        line = DeviceKey::publicKeyOpenSSHString(*key, QStringLiteral("Pelicarte@device"));
    }

    // The password account is shared by every test of the machine: one test alone changes it.
    void startServerWithPasswordAccount() {
        server.start();
        user = SshServer::ensurePasswordAccount();
        // An earlier key whose line lacks its line break.
        server.runAsKeyUser(QStringLiteral("install -d -o %1 -m 700 ~%1/.ssh && "
                                           "printf 'ssh-ed25519 AAAAold old' > "
                                           "~%1/.ssh/authorized_keys && "
                                           "chown %1 ~%1/.ssh/authorized_keys")
                                .arg(user));
    }

    QCoro::Task<void> install(const QString& withPassword) {
        return KeyInstaller::installKey(line, server.host(), server.port(), user, withPassword,
                                        knownHosts, 30);
    }

    KeyInstaller::Error installFailure(const QString& withPassword) {
        try {
            runTask(install(withPassword));
        } catch (const KeyInstaller::Error& error) {
            return error;
        }
        ADD_FAILURE() << "the installation should fail";
        return KeyInstaller::Error::other({});
    }

    QByteArray authorizedKeys() const {
        return server.runAsKeyUser(QStringLiteral("cat ~%1/.ssh/authorized_keys").arg(user));
    }

    SshServer server;
    const QString password = SshServer::accountPassword();
    QString user;
    QTemporaryDir folder;
    InMemorySecretStore secretStore;
    DeviceKeyFileStore fileStore{folder.filePath(QStringLiteral("device-key"))};
    std::optional<Ed25519PrivateKey> key;
    QString line;
    std::shared_ptr<InMemoryKnownHostsStore> knownHosts =
        std::make_shared<InMemoryKnownHostsStore>();
};

} // namespace

TEST_F(KeyInstallerIntegration, FingerprintMatchesOpenSSH) {
    const QString path = folder.filePath(QStringLiteral("device.pub"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(line.toUtf8() + '\n');
    file.close();
    const QList<QByteArray> printed =
        runProgram(QStringLiteral("ssh-keygen"), {QStringLiteral("-lf"), path}).split(' ');
    ASSERT_GE(printed.size(), 2);
    EXPECT_EQ(DeviceKey::fingerprintSHA256(line), QString::fromUtf8(printed[1]));
}

TEST_F(KeyInstallerIntegration, InstallsOnceAndRefusesWrongPasswordsAndChangedHostKeys) {
    startServerWithPasswordAccount();
    EXPECT_EQ(installFailure(QStringLiteral("not-the-password")),
              KeyInstaller::Error::authenticationFailed());

    runTask(install(password));
    runTask(install(password));
    const QByteArray installed = line.toUtf8() + "\nssh-ed25519 AAAAold old\n";
    EXPECT_EQ(authorizedKeys(), installed);

    const SSHConnectionParameters keyLogin{
        server.host(), server.port(), user,
        SSHConnectionParameters::PrivateKeyBytes{key->rawRepresentation(), std::nullopt},
        std::nullopt};
    auto connection = runTask(InProcessSSHConnection::open(keyLogin, knownHosts));
    EXPECT_TRUE(runTask(connection->runCommand(QStringLiteral("id -un"))).endsWith(user + '\n'));
    runTask(connection->close());

    const QString firstKey = server.hostKeyFingerprint();
    server.restart(true);
    EXPECT_EQ(installFailure(password),
              KeyInstaller::Error::hostKeyChanged(QStringLiteral("Trusted ") + firstKey +
                                                  ", but the server now presents " +
                                                  server.hostKeyFingerprint() + "."));
    EXPECT_EQ(authorizedKeys(), installed);
}

TEST_F(KeyInstallerIntegration, AServerThatDoesNotListenIsUnreachable) {
    SshServer stopped;
    stopped.start();
    const int port = stopped.port();
    stopped.stop();
    try {
        runTask(KeyInstaller::installKey(line, stopped.host(), port, QStringLiteral("nobody"),
                                         password, knownHosts, 30));
        ADD_FAILURE() << "nothing listens there";
    } catch (const KeyInstaller::Error& error) {
        EXPECT_EQ(error.kind(), KeyInstaller::Error::Kind::unreachable);
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("Couldn't reach the server: ")));
    }
}
