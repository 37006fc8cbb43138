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
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_locked_keyring_integration_test {

const QString lockedStatus =
    QStringLiteral("Your keyring is locked, so your sign-in couldn't be read. Unlock the keyring "
                   "and start Pelicarte again, or sign in.");

// A login keyring that holds a signed-in user's record (or nothing, or the record and the device
// key, whose file is gone) and is locked, as after a desktop's automatic login; or, when not
// `locked`, open until lock() locks it, as a desktop does when its screen locks.
class LockedKeyring {
public:
    enum class Holds { nothing, record, recordAndDeviceKey };

    explicit LockedKeyring(Holds holds = Holds::record, bool locked = true) {
        if (holds != Holds::nothing)
            storeRecord();
        if (holds == Holds::recordAndDeviceKey)
            SecretStore().save(Ed25519PrivateKey::generate().rawRepresentation(),
                               DeviceKey::secretStoreAccount);
        if (locked)
            lock();
    }

    void lock() { bus.lockLoginCollection(); }

    GatewaySession::Sources sessionSources() const { return {credentials, identity}; }

    SecretServiceBus bus;
    QTemporaryDir folder;
    std::shared_ptr<FakeGatewayKeyIssuer> identity = std::make_shared<FakeGatewayKeyIssuer>();
    std::shared_ptr<GatewayKeyStore> credentials = std::make_shared<GatewayKeyStore>(
        std::make_shared<SecretStore>(QLatin1String(GatewayKeyStore::service)),
        std::make_shared<QSettings>(folder.filePath(QStringLiteral("defaults.ini")),
                                    QSettings::IniFormat));

private:
    void storeRecord() const {
        GatewayCredentialRecord record;
        record.apiKey = QStringLiteral("remembered-key");
        record.userId = QStringLiteral("user-1");
        record.sessionCookie = QStringLiteral("cookie-1");
        record.clientInstanceId = GatewayCredentialRecord::newClientInstanceId();
        record.generation = 1;
        if (!credentials->persistCredentialRecord(record))
            throw std::runtime_error("the sign-in record could not be stored");
    }
};

// The model starts over the locked keyring while its prompt stays unanswered; both secrets the
// start wants (the sign-in and the device key) wait behind that one prompt, and dismissing it
// leaves the account saying that the keyring is locked.
TEST(AppModelLockedKeyring, TheStartCompletesWhileTheUnlockPromptWaits) {
    LockedKeyring keyring(LockedKeyring::Holds::recordAndDeviceKey);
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

// Signing in, signing out and minting again each change the stored record while the keyring is
// locked: none of them waits on the GUI thread for its unlock prompt, each asks once, and a
// dismissed prompt leaves the account as it was, saying that the keyring is locked.
TEST(AppModelLockedKeyring, SignInSignOutAndMintingAgainAskOffTheGuiThreadAndSayLocked) {
    const QString signInLocked = QStringLiteral(
        "Sign-in couldn't be completed: your keyring is locked. Unlock it and try again.");
    const QString signOutLocked = QStringLiteral(
        "Sign-out couldn't be saved: your keyring is locked. Unlock it and try again.");
    using Holds = LockedKeyring::Holds;
    const auto signIn = [](GatewaySession& session) {
        session.applySessionCookie(QStringLiteral("cookie-2"));
    };
    struct Need {
        const char* name;
        Holds holds;
        bool signedIn; // restored before the keyring locks
        std::function<void(GatewaySession&)> ask;
        QString said;
    };
    const QList<Need> needs{
        {"first sign in", Holds::nothing, false, signIn, signInLocked},
        {"sign in", Holds::record, false, signIn, signInLocked},
        {"mint again", Holds::record, true, [](GatewaySession& session) { session.retryMint(); },
         signInLocked},
        {"sign out", Holds::record, true, [](GatewaySession& session) { session.signOut(); },
         signOutLocked},
    };
    for (const Need& need : needs) {
        SCOPED_TRACE(need.name);
        LockedKeyring keyring(need.holds, false);
        keyring.identity->issued = GatewayKeyIssuing::MintResult{
            QStringLiteral("key-2"), QStringLiteral("kid-2"), QStringLiteral("user-1")};
        GatewaySession session(keyring.sessionSources());
        if (need.signedIn) {
            runTask(session.restoreStoredState());
            ASSERT_TRUE(session.isSignedIn());
        }
        keyring.lock();
        StandInPrompter prompter(StandInPrompter::Answer::hold);

        need.ask(session);
        EXPECT_EQ(prompter.prompts() - prompter.open(), 0)
            << "the GUI thread waited until the unlock prompt was answered";
        EXPECT_TRUE(waitUntil([&] { return prompter.open() == 1; }, 5000))
            << "the keyring was not asked";
        prompter.cancelOpen();
        EXPECT_TRUE(waitUntil([&] { return session.statusMessage().get() == need.said; }, 5000))
            << session.statusMessage().get().toStdString();
        EXPECT_EQ(prompter.prompts(), 1);
        EXPECT_EQ(session.isSignedIn(), need.signedIn);
        EXPECT_FALSE(session.isMinting().get());
        EXPECT_TRUE(keyring.identity->rotations.isEmpty());
        EXPECT_TRUE(keyring.identity->instanceRevocations.isEmpty());
    }
}

} // namespace app_model_locked_keyring_integration_test
