#include "PelicarteKit/account/DeviceKeyService.h"
#include "PelicarteKit/account/GatewayKeyStore.h"
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelDependencies.h"

#include "PelicarteCore/persistence/SecretStore.h"
#include "PelicarteCore/ssh/DeviceKey.h"

#include "support/SecretServiceBus.h"
#include "support/StandInPrompter.h"
#include "support/WaitUntil.h"
#include "support/model/AppModelFixture.h"
#include "support/model/FakeGatewayKeyIssuer.h"

#include <QSettings>
#include <QThread>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_locked_keyring_integration_test {

const QString lockedStatus =
    QStringLiteral("Your keyring is locked, so your sign-in couldn't be read. Unlock the keyring "
                   "and start Pelicarte again, or sign in.");

// A login keyring that holds a signed-in user's record (and, with `deviceKey`, the device key,
// whose file is gone) and is locked, as after a desktop's automatic login.
class LockedKeyring {
public:
    explicit LockedKeyring(bool deviceKey = false) {
        GatewayCredentialRecord record;
        record.apiKey = QStringLiteral("remembered-key");
        record.userId = QStringLiteral("user-1");
        record.sessionCookie = QStringLiteral("cookie-1");
        record.clientInstanceId = GatewayCredentialRecord::newClientInstanceId();
        record.generation = 1;
        if (!credentials->persistCredentialRecord(record))
            throw std::runtime_error("the sign-in record could not be stored");
        if (deviceKey)
            SecretStore().save(Ed25519PrivateKey::generate().rawRepresentation(),
                               DeviceKey::secretStoreAccount);
        bus.lockLoginCollection();
    }

    GatewaySession::Sources sessionSources() const {
        return {credentials, std::make_shared<FakeGatewayKeyIssuer>()};
    }

    SecretServiceBus bus;
    QTemporaryDir folder;
    std::shared_ptr<GatewayKeyStore> credentials = std::make_shared<GatewayKeyStore>(
        std::make_shared<SecretStore>(QLatin1String(GatewayKeyStore::service)),
        std::make_shared<QSettings>(folder.filePath(QStringLiteral("defaults.ini")),
                                    QSettings::IniFormat));
};

// The model starts over the locked keyring while its prompt stays unanswered; both secrets the
// start wants (the sign-in and the device key) wait behind that one prompt, and dismissing it
// leaves the account saying that the keyring is locked.
TEST(AppModelLockedKeyring, TheStartCompletesWhileTheUnlockPromptWaits) {
    LockedKeyring keyring(true);
    StandInPrompter prompter(StandInPrompter::Answer::hold);
    AppModelFixture fixture;
    fixture.dependencies.secretStore = std::make_shared<SecretStore>();
    const auto session = std::make_shared<GatewaySession>(keyring.sessionSources());
    fixture.dependencies.gatewaySession = session;
    AppModel& model = fixture.make();
    EXPECT_EQ(prompter.prompts(), 0) << "the model asked the keyring before its window showed";

    runTask(model.bootstrap());
    EXPECT_EQ(prompter.prompts() - prompter.open(), 0)
        << "the start waited until the unlock prompt was answered";
    EXPECT_TRUE(waitUntil([&] { return prompter.open() == 1; }, 5000))
        << "the sign-in was not asked for after the start";
    EXPECT_FALSE(session->isSignedIn());
    // The other secret's read reaches the keyring too (a search takes milliseconds) and waits.
    QThread::msleep(1000);
    EXPECT_EQ(prompter.prompts(), 1);

    prompter.cancelOpen();
    EXPECT_TRUE(waitUntil([&] { return session->statusMessage().get() == lockedStatus; }, 5000))
        << session->statusMessage().get().toStdString();
    EXPECT_TRUE(
        waitUntil([&] { return !model.deviceKey().publicKeyOpenSSH().get().isEmpty(); }, 5000));
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_EQ(prompter.prompts(), 1);
}

// Restoring the sign-in is one need: the keyring asks once, not once per value it restores.
TEST(AppModelLockedKeyring, RestoringTheSignInAsksOnceAndADismissedPromptSaysLocked) {
    LockedKeyring keyring;
    StandInPrompter prompter(StandInPrompter::Answer::cancel);
    GatewaySession session(keyring.sessionSources());
    runTask(session.restoreStoredState());
    EXPECT_EQ(prompter.prompts(), 1);
    EXPECT_EQ(session.statusMessage().get().toStdString(), lockedStatus.toStdString());
    EXPECT_FALSE(session.isSignedIn());
    EXPECT_EQ(session.sessionCookie().get(), std::nullopt);
}

} // namespace app_model_locked_keyring_integration_test
