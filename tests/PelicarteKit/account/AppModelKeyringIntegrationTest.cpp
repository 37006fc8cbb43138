/*
 * Runs a model against a real sshd and checks that a pane using the device key connects when there
 * is no Secret Service or its login collection is locked, while a pane using a saved password
 * fails with a message about the keyring. The suite shares one sshd and one device key; each test
 * builds its own model. A test puts its bus in place first, then calls makeModel(), then runs the
 * shared expectation, so that the model meets the keyring in the state under test.
 */
#include "../model/LoopbackPanes.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteCore/persistence/SecretStore.h"
#include "PelicarteCore/ssh/DeviceKey.h"

#include "support/SecretServiceBus.h"
#include "support/SshServer.h"
#include "support/model/AppModelFixture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_keyring_integration_test {

const QString passwordAccount = QStringLiteral("keyring-test-password");
const QString keyringAdvice =
    QStringLiteral(". Unlock it, or start a keyring such as GNOME Keyring, then try again.");

// Terminal panes of the loopback sshd for a model whose secrets live in a real Secret Service
// (or none at all), with the device key in its file as bootstrap leaves it.
class KeyringIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        passwordUser = SshServer::ensurePasswordAccount();
        sshd = new SshServer();
        sshd->start();
        sshd->runAsKeyUser(QStringLiteral("tmux new-session -d -s keyring"));
        QFile authorized(sshd->directory() + QStringLiteral("/authorized_keys"));
        // Append mode keeps whatever entries the file already holds and adds the device key after
        // them.
        authorized.open(QIODevice::Append);
        authorized.write(
            DeviceKey::publicKeyOpenSSHString(deviceKey(), QStringLiteral("test")).toUtf8() + '\n');
    }
    static void TearDownTestSuite() {
        delete sshd;
        sshd = nullptr;
    }
    static const Ed25519PrivateKey& deviceKey() {
        // One key serves the whole suite: SetUpTestSuite() authorizes its public half and
        // makeModel() saves its private half. A fresh key per call would leave sshd refusing the
        // key pane.
        static const Ed25519PrivateKey key = Ed25519PrivateKey::generate();
        return key;
    }

    // A model on the real secret store, with the device key in its file only.
    void makeModel() {
        // The store and the key file are filled in before fixture.make(), so the model is built
        // with both in place.
        fixture.dependencies.secretStore = std::make_shared<SecretStore>();
        fixture.dependencies.deviceKeyFileStore->open()->save(deviceKey().rawRepresentation());
        fixture.make();
        keyServer = namedServer(QStringLiteral("Key"));
        keyServer.username = sshd->keyUser();
        keyServer.authMethod = ServerAuthMethod::deviceKey(DeviceKey::secretStoreAccount);
        passwordServer = namedServer(QStringLiteral("Password"));
        passwordServer.username = passwordUser;
        passwordServer.authMethod = ServerAuthMethod::password(passwordAccount);
        // The loop goes over pointers so that the host and port land in the members themselves,
        // which startPane() is later given.
        for (Server* server : {&keyServer, &passwordServer}) {
            server->hostname = sshd->host();
            server->port = sshd->port();
        }
        // A pane is started by server id alone, so both servers have to be saved in the model
        // first.
        saveServers(fixture.model->savedServersService(), {keyServer, passwordServer});
    }

    TerminalSessionModel& startPane(const Server& server) {
        return panes.start(*fixture.model, server.id, QStringLiteral("keyring"));
    }

    // The key server's pane goes live; the password server's pane says that the keyring failed,
    // and sshd never hears of it.
    void expectKeyConnectsAndPasswordBlamesTheKeyring() {
        TerminalSessionModel& keyPane = startPane(keyServer);
        EXPECT_EQ(keyPane.startupError().get(), std::nullopt);
        EXPECT_TRUE(keyPane.channel()) << sshd->log().toStdString();

        // Taken after the key pane has connected, so that its lines in the log don't count against
        // the password pane.
        const QString sshdLogBefore = sshd->log();
        TerminalSessionModel& passwordPane = startPane(passwordServer);
        EXPECT_FALSE(passwordPane.channel());
        const QString error = passwordPane.startupError().get().value_or(QString());
        EXPECT_TRUE(error.startsWith("Pelicarte couldn't open your keyring: "))
            << error.toStdString();
        EXPECT_TRUE(error.endsWith(keyringAdvice)) << error.toStdString();
        // The two checks above would also pass for the prefix followed directly by the advice; a
        // longer text proves that something stands between them.
        EXPECT_GT(error.size(), QStringLiteral("Pelicarte couldn't open your keyring: ").size() +
                                    keyringAdvice.size())
            << "the keyring's own reason is named";
        EXPECT_EQ(sshd->log(), sshdLogBefore);
    }

    static QString passwordUser;
    static SshServer* sshd;
    AppModelFixture fixture;
    LoopbackPanes panes{fixture.log};
    Server keyServer;
    Server passwordServer;
};

QString KeyringIntegration::passwordUser;
SshServer* KeyringIntegration::sshd = nullptr;

TEST_F(KeyringIntegration, WithoutASecretServiceTheDeviceKeyStillConnects) {
    NoSessionBus noBus;
    makeModel();
    expectKeyConnectsAndPasswordBlamesTheKeyring();
}

TEST_F(KeyringIntegration, WithTheKeyringLockedTheDeviceKeyStillConnects) {
    SecretServiceBus bus;
    makeModel();
    // Saved while the collection is still open, so the later failure comes from the lock and not
    // from a missing password.
    fixture.dependencies.secretStore->save(SshServer::accountPassword().toUtf8(), passwordAccount);
    bus.lockLoginCollection();
    expectKeyConnectsAndPasswordBlamesTheKeyring();
}

} // namespace app_model_keyring_integration_test
