/*
 * Drives sign-in, sign-out and the owner's password check against a Secret Service, a fake
 * identity service and the machine's PAM. The bus and the settings are put in place before a
 * GatewaySession exists. What one session leaves in the credential store is all the next one gets,
 * which is how a relaunch is imitated.
 */
#include "PelicarteKit/account/GatewayKeyStore.h"
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/account/OwnerCheck.h"

#include "PelicarteKit/account/AccountTestSettings.h"
#include "fakes/FakeIdentityService.h"
#include "support/RunTask.h"
#include "support/SecretServiceBus.h"
#include "support/SshServer.h"

#include <QDirIterator>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// Port 0 lets the system pick a free port. The probe stops listening when it goes out of scope, so
// the returned address has no server behind it.
QString deadAddress() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
}

TEST(AccountIntegrationTest, OfflineSignOutStaysPendingAndTheNextLaunchRevokesIt) {
    testing::SecretServiceBus bus;
    testing::AccountTestSettings settings;
    fakes::FakeIdentityService service;
    settings.setIdentityAddress(service.address());
    const GatewayKeyStore store = GatewayKeyStore::production();
    {
        GatewaySession session;
        session.applySessionCookie("cookie-1");
        ASSERT_TRUE(QTest::qWaitFor([&] { return session.isSignedIn(); }, 10000));
        // Sign-in needed the live service; from here on requests go to the closed port, so signing
        // out works locally while the revocation can't get through.
        settings.setIdentityAddress(deadAddress());
        testing::runTask(session.signOut());
        EXPECT_EQ(session.statusMessage().get(), "Signed out.");
        EXPECT_FALSE(session.isSignedIn());
        QTest::qWait(300); // the revocation fails meanwhile
    }
    const GatewayCredentialRecord pending = store.loadCredentialRecord();
    EXPECT_EQ(pending.apiKey, std::nullopt);
    // The key is gone but the cookie stays, because the later revocation still has to authenticate
    // with it.
    EXPECT_EQ(pending.sessionCookie, "cookie-1");
    ASSERT_EQ(pending.pendingSignOutGeneration, 2);

    settings.setIdentityAddress(service.address());
    GatewaySession relaunched;
    testing::runTask(relaunched.restoreStoredState());
    EXPECT_FALSE(relaunched.isSignedIn());
    EXPECT_EQ(relaunched.sessionCookie().get(), std::nullopt);
    // The pending mark going away is the sign that the revocation went through; only then is the
    // last request the one to inspect.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !store.loadCredentialRecord().pendingSignOutGeneration; }, 10000));
    const auto& revocation = service.requests().last();
    EXPECT_EQ(revocation.path, "/api/v1/auth/me/personal-key-client-instances/" +
                                   pending.clientInstanceId.toUtf8() + "/revoke");
    EXPECT_EQ(revocation.headers.value("x-session-token"), "cookie-1");
    EXPECT_EQ(revocation.body, R"({"client_instance_generation":2})");
    EXPECT_EQ(store.loadCredentialRecord().sessionCookie, std::nullopt);
}

TEST(AccountIntegrationTest, WithoutASecretServiceNothingIsStoredAndSignInSaysSo) {
    testing::NoSessionBus noBus;
    testing::AccountTestSettings settings;
    fakes::FakeIdentityService service;
    settings.setIdentityAddress(service.address());
    GatewaySession session;
    EXPECT_FALSE(session.isSignedIn());
    session.applySessionCookie("cookie-1");
    // Waits for the attempt to end, since isSignedIn stays false from start to finish and can't
    // mark the moment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.isMinting().get(); }, 10000));
    EXPECT_EQ(session.statusMessage().get(),
              "Sign-in couldn't be completed: your secure session couldn't be saved.");
    // The failed save has to stop the sign-in before the identity service is asked for anything.
    EXPECT_TRUE(service.requests().isEmpty());
    // Hidden files and subfolders count too, so a cookie written to disk as a fallback would be
    // found.
    QDirIterator files(noBus.home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    EXPECT_FALSE(files.hasNext()) << files.next().toStdString();
}

TEST(AccountIntegrationTest, PamTakesTheRightPasswordAndRefusesAWrongOne) {
    const QString user = testing::SshServer::ensurePasswordAccount();
    EXPECT_TRUE(OwnerCheck::checkPassword(user, testing::SshServer::accountPassword()).accepted);
    const OwnerCheck::PasswordCheck wrong =
        testing::runTask(OwnerCheck::checkPasswordInBackground(user, "wrong"));
    EXPECT_FALSE(wrong.accepted);
    EXPECT_EQ(wrong.refusal, "That password wasn't right.");
    // No screen to ask on (this binary has no GUI): refused at once.
    EXPECT_FALSE(testing::runTask(OwnerCheck::authorize("Turn on live debug")));
}

} // namespace
} // namespace pelicarte
