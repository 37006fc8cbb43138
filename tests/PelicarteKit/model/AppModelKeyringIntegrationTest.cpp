/*
 * Shows what terminal panes do when the Secret Service is absent or its login collection is
 * locked: a login by device key works from the key's file, and one by stored password stops with
 * an error about the keyring before it reaches sshd. Each test first sets up its bus, then calls
 * makeModel(), then runs the shared expectations, which start one pane per server. The sshd, its
 * tmux session and the device key are shared by the suite, while the model is new for each test.
 */
#include "AppModelFixture.h"
#include "ManualSleeper.h"

#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/pane/PaneTestSupport.h"
#include "PelicarteKit/pane/TerminalSessionModel.h"

#include "PelicarteCore/persistence/KeychainStore.h"
#include "PelicarteCore/ssh/DeviceKey.h"

#include "support/SecretServiceBus.h"
#include "support/SshServer.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;
using namespace std::chrono_literals;

namespace app_model_keyring_integration_test {

const QString passwordAccount = QStringLiteral("keyring-test-password");
// Begins with the full stop that ends the keyring's own reason, which stands between the fixed
// opening and this text.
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
        // The panes ask for this session by name, so it is made before any of them starts.
        sshd->runAsKeyUser(QStringLiteral("tmux new-session -d -s keyring"));
        QFile authorized(sshd->directory() + QStringLiteral("/authorized_keys"));
        authorized.open(QIODevice::Append);
        authorized.write(
            DeviceKey::publicKeyOpenSSHString(deviceKey(), QStringLiteral("test")).toUtf8() + '\n');
    }
    static void TearDownTestSuite() {
        delete sshd;
        sshd = nullptr;
    }
    // Made once and kept: the public half goes into authorized_keys and the private half into each
    // model's key file, so both must come from one key.
    static const Ed25519PrivateKey& deviceKey() {
        static const Ed25519PrivateKey key = Ed25519PrivateKey::generate();
        return key;
    }

    // The panes point to the log, the model, the renderers and the clock, so they go while all of
    // these still exist.
    ~KeyringIntegration() override { panes.clear(); }

    // A model on the real keychain store, with the device key in its file only.
    void makeModel() {
        fixture.dependencies.keychain = std::make_shared<KeychainStore>();
        fixture.dependencies.deviceKeyFileStore()->save(deviceKey().rawRepresentation());
        fixture.make();
        keyServer = namedServer(QStringLiteral("Key"));
        keyServer.username = sshd->keyUser();
        keyServer.authMethod = ServerAuthMethod::deviceKey(DeviceKey::keychainAccount);
        passwordServer = namedServer(QStringLiteral("Password"));
        passwordServer.username = passwordUser;
        passwordServer.authMethod = ServerAuthMethod::password(passwordAccount);
        // Pointers, so that the members themselves get the address and port. This comes before the
        // list is set below, which takes copies.
        for (Server* server : {&keyServer, &passwordServer}) {
            server->hostname = sshd->host();
            server->port = sshd->port();
        }
        fixture.model->sessionDirectory().servers.set({keyServer, passwordServer});
    }

    TerminalSessionModel& startPane(const Server& server) {
        TerminalSessionModel::Dependencies dependencies;
        dependencies.tmuxTiming = TmuxService::Timing{50ms, 10000ms, 20ms};
        dependencies.log = &fixture.log;
        dependencies.sleep = sleeper.function();
        dependencies.clock = [this] { return clock; };
        // Held by pointer, as renderers is a list, so that earlier panes and renderers keep their
        // addresses when more are added.
        panes.push_back(std::make_unique<TerminalSessionModel>(std::move(dependencies)));
        TerminalSessionModel& pane = *panes.back();
        pane.attachRenderer(&renderers.emplace_back());
        TerminalSessionModel::SessionStart start;
        start.serverId = server.id;
        start.sessionName = QStringLiteral("keyring");
        runTask(pane.start(start, fixture.model.get()));
        return pane;
    }

    // The key server's pane goes live; the password server's pane says that the keyring failed,
    // and sshd never hears of it.
    void expectKeyConnectsAndPasswordBlamesTheKeyring() {
        TerminalSessionModel& keyPane = startPane(keyServer);
        EXPECT_EQ(keyPane.startupError.get(), std::nullopt);
        EXPECT_TRUE(keyPane.channel()) << sshd->log().toStdString();

        // Taken after the key's pane has connected, so the comparison at the end concerns the
        // password pane alone.
        const QString sshdLogBefore = sshd->log();
        TerminalSessionModel& passwordPane = startPane(passwordServer);
        EXPECT_FALSE(passwordPane.channel());
        const QString error = passwordPane.startupError.get().value_or(QString());
        EXPECT_TRUE(error.startsWith("Pelicarte couldn't open your keyring: "))
            << error.toStdString();
        EXPECT_TRUE(error.endsWith(keyringAdvice)) << error.toStdString();
        // An error made of opening and advice alone would be exactly as long as their sum, so a
        // greater length means a reason stands between them.
        EXPECT_GT(error.size(), QStringLiteral("Pelicarte couldn't open your keyring: ").size() +
                                    keyringAdvice.size())
            << "the keyring's own reason is named";
        EXPECT_EQ(sshd->log(), sshdLogBefore);
    }

    static QString passwordUser;
    static SshServer* sshd;
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    ManualSleeper sleeper{clock};
    AppModelFixture fixture;
    Server keyServer;
    Server passwordServer;
    std::list<EngineRenderer> renderers;
    std::vector<std::unique_ptr<TerminalSessionModel>> panes;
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
    // Stored while the collection is still open: the password really exists, so the failure below
    // comes from the lock and not from an absent entry.
    fixture.dependencies.keychain->save(SshServer::accountPassword().toUtf8(), passwordAccount);
    bus.lockLoginCollection();
    expectKeyConnectsAndPasswordBlamesTheKeyring();
}

} // namespace app_model_keyring_integration_test
