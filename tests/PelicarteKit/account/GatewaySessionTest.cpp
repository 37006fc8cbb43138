/*
 * Runs a GatewaySession over a scripted identity service, a secret store whose writes can be made
 * to fail and a clock the tests move, and checks what each session cookie leads to. A reported
 * cookie is saved, a client generation is prepared, and then a key is minted by requests to the
 * service; the outcome is read back from the session's observable values, from the stored record
 * and from the requests received. Most cases stop the service at a chosen point with hold(),
 * change something, and let it go on with release(). Minting is asynchronous, so results are read
 * only after isMinting has dropped or an awaited condition has come true.
 */
#include "PelicarteKit/account/GatewaySession.h"

#include "PelicarteKit/account/FlakySecretStore.h"
#include "PelicarteKit/account/GatewayKeyStore.h"
#include "PelicarteKit/events/AppEventBus.h"

#include "PelicarteKit/account/IdentityClient.h"

#include "fakes/FakeIdentityService.h"
#include "support/FollowedClock.h"
#include "support/RunTask.h"
#include "support/model/IsolatedGatewaySession.h"
#include "support/model/RecordedSignInFailures.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using fakes::HttpReply;

// The full path, as countOf() compares it; hold() and script() name the same endpoint without the
// /api/v1/ prefix.
const QByteArray rotatePath = "/api/v1/auth/me/personal-keys/rotate";
const QString expiredText = "Sign-in couldn't be completed: Your Norvanta Identity session "
                            "expired. Sign in again to continue.";

// Member order matters here: session is built by a default initializer that calls makeSession(),
// which reads store, network, service, failures and now, so all of these must be declared above
// it. Destruction runs the other way, so the session goes before what it was built from.
class GatewaySessionTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Kept beside the key store that wraps it, so that a test can switch failWrites on in the
    // middle of a mint.
    std::shared_ptr<testing::FlakySecretStore> secretStore =
        std::make_shared<testing::FlakySecretStore>();
    // The settings file lies in the temporary directory, so each test starts without a record; dir
    // has to be constructed first.
    std::shared_ptr<GatewayKeyStore> store = std::make_shared<GatewayKeyStore>(
        secretStore, std::make_shared<QSettings>(dir.filePath("d.ini"), QSettings::IniFormat));
    fakes::FakeIdentityService service;
    QNetworkAccessManager network;
    // A fixed starting time. A test moves the session's clock by assigning to this member, without
    // waiting in real time.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    const std::shared_ptr<testing::RecordedSignInFailures> failures =
        std::make_shared<testing::RecordedSignInFailures>();
    // An alias for the list inside failures, so it shows reports made later too; the pointer is
    // const, which keeps the alias bound to the right object.
    const QList<TelemetryEvent>& telemetry = failures->reported;
    std::unique_ptr<GatewaySession> session = makeSession();

    // Each call builds another session over the same store and service, which lets a test play a
    // restart. restoreStoredState() is run to its end first, so the caller gets a session that
    // already shows what the record holds.
    std::unique_ptr<GatewaySession> makeSession() {
        auto made = std::make_unique<GatewaySession>(GatewaySession::Sources{
            store,
            std::make_shared<IdentityClient>(IdentityServiceConnection{
                &network, IdentityServiceAddress::parse(service.address())}),
            failures, std::make_shared<testing::FollowedClock>(now)});
        testing::runTask(made->restoreStoredState());
        return made;
    }
    // A request counts once it has reached the service, even while its reply is held back; tests
    // use this to know that a mint is waiting at the rotation.
    int rotations() const { return service.countOf("POST", rotatePath); }
    // Runs the event loop until no mint is in progress, and gives false after 5 seconds. It
    // returns true at once if none was started, so success alone doesn't show that a mint took
    // place.
    bool settle() {
        return QTest::qWaitFor([&] { return !session->isMinting().get(); }, 5000);
    }
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with the
    // failure recorded.
    void signIn(const QString& cookie) {
        session->applySessionCookie(cookie);
        ASSERT_TRUE(settle());
        ASSERT_EQ(session->statusMessage().get(), "Signed in.");
    }
    // Reads the store again on every call, so the checks see what was persisted and not what the
    // session has in memory.
    GatewayCredentialRecord record() const { return store->loadCredentialRecord(); }
};

TEST_F(GatewaySessionTest, RepeatedReportsMintOnceAndASignedInPageChangesNothing) {
    QSignalSpy signedIn(&AppEventBus::shared(), &AppEventBus::didSignIn);
    // Keeps the first mint at its opening request, so that all five reports below arrive while it
    // is still running.
    service.hold("auth/me");
    for (int i = 0; i < 5; ++i)
        session->applySessionCookie("cookie-1");
    EXPECT_EQ(session->statusMessage().get(), "Signing in…");
    service.release();
    ASSERT_TRUE(settle());

    EXPECT_EQ(rotations(), 1);
    EXPECT_EQ(signedIn.count(), 1);
    EXPECT_EQ(session->apiKey().get(), "key-1");
    EXPECT_EQ(session->userId().get(), "user-1");
    EXPECT_EQ(record().apiKey, "key-1");
    EXPECT_EQ(record().keyId, "kid-1");
    EXPECT_EQ(record().sessionCookie, "cookie-1");
    EXPECT_EQ(record().generation, 1);

    // With a key already minted from this same cookie, another report must neither send a request
    // nor disturb the status.
    const auto requests = service.requests().size();
    session->applySessionCookie("cookie-1");
    EXPECT_EQ(service.requests().size(), requests);
    EXPECT_EQ(session->statusMessage().get(), "Signed in.");
}

TEST_F(GatewaySessionTest, NewCookieRemintsReplacingThePreviousKey) {
    signIn("cookie-1");
    signIn("cookie-2");
    EXPECT_EQ(session->apiKey().get(), "key-2");
    // The rotation is the last request of a mint, so its body is the newest one. It names kid-1,
    // the key from the first sign-in, as the one being replaced.
    EXPECT_EQ(QJsonDocument::fromJson(service.requests().last().body)["previous_key_id"], "kid-1");
    EXPECT_EQ(record().generation, 2);
}

TEST_F(GatewaySessionTest, RefusedCookieNeedsAFreshSignInAndIsNotTriedAgain) {
    // One scripted reply serves one request: the 401 meets the first mint, and the sign-in with
    // another cookie at the end gets the service's normal answers again.
    service.script("auth/me", {HttpReply{401, {}, {}}});
    session->applySessionCookie("stale");
    ASSERT_TRUE(settle());

    EXPECT_EQ(session->statusMessage().get(), expiredText);
    EXPECT_TRUE(session->mintFailed().get());
    EXPECT_TRUE(session->mintNeedsFreshSignIn().get());
    EXPECT_EQ(session->sessionCookie().get(), std::nullopt);
    // The session drops the cookie by the time the mint ends, but the stored copy may be cleared a
    // little later, so the record is polled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !record().sessionCookie; }, 5000));
    EXPECT_EQ(rotations(), 0);
    ASSERT_EQ(telemetry.size(), 1);
    EXPECT_EQ(telemetry[0].eventType, "sign_in_failure");
    EXPECT_EQ(telemetry[0].category, "signin");
    EXPECT_EQ(telemetry[0].surface, "login");
    EXPECT_EQ(telemetry[0].context.value("error_code"), "IdentityClient.AuthError#3");

    // The refused value is remembered, so a page that keeps reporting it can't set off a loop of
    // failing mints.
    const auto requests = service.requests().size();
    session->applySessionCookie("stale");
    EXPECT_EQ(service.requests().size(), requests);

    // Recovery clears the failure and asks, over the shared event bus, for the sign-in page to be
    // loaded again; it starts no mint by itself.
    QSignalSpy reload(&AppEventBus::shared(), &AppEventBus::reloadSignIn);
    session->recoverFromMintFailure();
    EXPECT_EQ(reload.count(), 1);
    EXPECT_EQ(session->statusMessage().get(), "Sign in again to continue.");
    EXPECT_FALSE(session->mintFailed().get());

    signIn("fresh");
}

// The clock stands still unless moved, so the limit can be traced: the sign-in is rotation 1, the
// failed remint at second 0 is rotation 2, the report at second 30 is ignored, and the one at
// second 60 makes rotation 3. The first sign-in doesn't use up the minute, since the remint
// follows it at the same instant.
TEST_F(GatewaySessionTest, ExpiredSignInRemintsWithTheHeldCookieAtMostOncePerMinute) {
    signIn("cookie-1");
    int changes = -1; // the first delivery is the current value
    // The count goes from -1 to 0 on subscribing and to 1 on the first note; the second note
    // changes nothing, so it must not be delivered.
    session->sessionExpired().subscribe(&network, [&](bool) { ++changes; });
    session->noteSessionExpired();
    session->noteSessionExpired();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(session->accountState(), AccountDisplayState::sessionExpired);

    // Only the rotation fails; the request for the user before it still gets its normal answer.
    service.script("auth/me/personal-keys/rotate", {HttpReply{500, {}, R"({"detail":"busy"})"}});
    session->applySessionCookie("cookie-1");
    ASSERT_TRUE(settle());
    EXPECT_EQ(session->statusMessage().get(),
              "Sign-in couldn't be completed: Identity returned an error (500): busy");
    EXPECT_EQ(session->apiKey().get(), "key-1"); // the old key stays in use

    now = now.addSecs(30);
    session->applySessionCookie("cookie-1");
    // Checked without settle(), because a report inside the minute must not even begin a mint.
    EXPECT_FALSE(session->isMinting().get());
    EXPECT_EQ(rotations(), 2);
    now = now.addSecs(30);
    signIn("cookie-1");
    EXPECT_EQ(rotations(), 3);
    // A successful remint is what clears the expired state.
    EXPECT_FALSE(session->sessionExpired().get());
}

TEST_F(GatewaySessionTest, UnstorableKeyIsRevokedAndReported) {
    // Writes may fail only from the moment the rotation is in flight. Failing them sooner would
    // stop the mint while it saves the cookie or prepares the generation, before there was a key
    // to revoke.
    service.hold("auth/me/personal-keys/rotate");
    session->applySessionCookie("cookie-1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rotations() == 1; }, 5000));
    secretStore->failWrites = true;
    service.release();
    ASSERT_TRUE(settle());
    EXPECT_EQ(session->statusMessage().get(),
              "Sign-in couldn't be completed: Your new credential couldn't be saved securely. "
              "Please try again.");
    // The service has already issued kid-1 by now, so a key that can't be kept has to be revoked
    // there, or it would stay valid with nobody holding it.
    EXPECT_EQ(service.countOf("POST", "/api/v1/auth/me/personal-keys/kid-1/revoke"), 1);
    EXPECT_EQ(session->apiKey().get(), std::nullopt);
    EXPECT_EQ(record().apiKey, std::nullopt);
}

// Two rounds on one session and one service: the first abandons the mint by a fresh sign-in, the
// second by signing out. Rotations add up across them, hence the expected count of 1 and then 2.
TEST_F(GatewaySessionTest, KeyArrivingAfterAFreshSignInOrSignOutIsRevokedAndNeverShown) {
    for (const bool signOut : {false, true}) {
        service.hold("auth/me/personal-keys/rotate");
        session->applySessionCookie(signOut ? "cookie-b" : "cookie-a");
        ASSERT_TRUE(QTest::qWaitFor([&] { return rotations() == (signOut ? 2 : 1); }, 5000));
        if (signOut)
            testing::runTask(session->signOut());
        else
            session->startFreshSignInAfterExpiredSession();
        // Abandoning the mint ends it for the session at once, although the service still holds
        // the reply.
        EXPECT_FALSE(session->isMinting().get());
        service.release();
        // The nth rotation hands out kid-n, so the count names the key just issued: kid-1 in the
        // first round, kid-2 in the second.
        const QByteArray revoke =
            "/api/v1/auth/me/personal-keys/kid-" + QByteArray::number(rotations()) + "/revoke";
        // The late key is revoked after isMinting has dropped, so settle() would return too early
        // here; the wait is for the revocation itself.
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.countOf("POST", revoke) == 1; }, 5000));
        EXPECT_EQ(session->apiKey().get(), std::nullopt);
        EXPECT_EQ(record().apiKey, std::nullopt);
        EXPECT_EQ(session->statusMessage().get(),
                  signOut ? "Signed out." : "Sign in again to continue.");
    }
}

TEST_F(GatewaySessionTest, CookieOrGenerationThatCannotBeStoredFailsWithoutARequest) {
    session->applySessionCookie("");
    ASSERT_TRUE(settle());
    EXPECT_TRUE(session->mintFailed().get());
    EXPECT_EQ(session->statusMessage().get(),
              "Sign-in couldn't be completed: your secure session couldn't be saved.");

    const auto credentials = std::make_shared<testing::FakeGatewayCredentials>();
    // Leaves the fake with no lifecycle to give out, so the mint gets past saving the cookie and
    // fails on preparing the generation.
    credentials->mintLifecycle.reset();
    const auto identity = std::make_shared<testing::FakeGatewayKeyIssuer>();
    const testing::IsolatedGatewaySession unprepared(credentials, identity);
    unprepared->applySessionCookie("cookie-1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !unprepared->isMinting().get(); }, 5000));
    EXPECT_EQ(unprepared->statusMessage().get(),
              "Sign-in couldn't be completed: secure credential state couldn't be prepared.");
    EXPECT_TRUE(unprepared->mintFailed().get());
    EXPECT_FALSE(unprepared->isMinting().get());
    EXPECT_TRUE(identity->rotations.isEmpty());
    // This covers the first half, whose session talks to the fixture's service; the rotations list
    // above covers the second, which runs over fakes.
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_TRUE(unprepared.reportedFailures().isEmpty());
}

TEST_F(GatewaySessionTest, SignOut) {
    signIn("cookie-1");
    // A sign-out that can't be written down is refused as a whole: the key stays in use and the
    // user is told to try again.
    secretStore->failWrites = true;
    testing::runTask(session->signOut());
    EXPECT_EQ(session->statusMessage().get(),
              "Sign-out couldn't be saved securely. Please try again.");
    EXPECT_EQ(session->apiKey().get(), "key-1");

    secretStore->failWrites = false;
    testing::runTask(session->signOut());
    EXPECT_EQ(session->statusMessage().get(), "Signed out.");
    EXPECT_EQ(session->accountState(), AccountDisplayState::signedOut);
    // Built from the record after signing out, so the client instance id has to outlive the
    // sign-out.
    const QByteArray revoke = "/api/v1/auth/me/personal-key-client-instances/" +
                              record().clientInstanceId.toUtf8() + "/revoke";
    // The pending generation stays in the record until the revocation has gone through, which can
    // be after signOut() has finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !record().pendingSignOutGeneration; }, 5000));
    EXPECT_EQ(service.countOf("POST", revoke), 1);
    EXPECT_EQ(record().sessionCookie, std::nullopt);

    const auto requests = service.requests().size();
    testing::runTask(session->signOut()); // no cookie held: local only
    EXPECT_EQ(service.requests().size(), requests);
    // With nobody signed in there is no session to expire, so the note is ignored.
    session->noteSessionExpired();
    EXPECT_FALSE(session->sessionExpired().get());
}

TEST_F(GatewaySessionTest, RestoresFromTheRecord) {
    store->persistCredentialRecord({1, "key", "kid", "user", "cookie", "pelicarte-a", 2, {}});
    auto restored = makeSession();
    EXPECT_EQ(restored->apiKey().get(), "key");
    EXPECT_EQ(restored->userId().get(), "user");
    EXPECT_EQ(restored->sessionCookie().get(), "cookie");
    EXPECT_EQ(restored->statusMessage().get(), "Signed in.");

    // Only the key field differs from the record above, yet the user id is withheld along with the
    // key; the cookie is still restored.
    store->persistCredentialRecord({1, "", "kid", "user", "cookie", "pelicarte-a", 2, {}});
    restored = makeSession();
    EXPECT_EQ(restored->apiKey().get(), std::nullopt);
    EXPECT_EQ(restored->userId().get(), std::nullopt);
    EXPECT_EQ(restored->sessionCookie().get(), "cookie");
}

// Uses fakes in place of the store and the service, so the order of store changes can be checked.
// A network failure says nothing about the cookie, so it is kept, unlike one refused with 401.
TEST(GatewaySessionOverFakesTest, UnreachableIdentityFailsTheMintAndKeepsTheCookie) {
    const auto credentials = std::make_shared<testing::FakeGatewayCredentials>();
    const auto identity = std::make_shared<testing::FakeGatewayKeyIssuer>();
    const testing::IsolatedGatewaySession isolated(credentials, identity);
    isolated->retryMint(); // no cookie held: nothing
    EXPECT_EQ(isolated->statusMessage().get(), "");
    EXPECT_TRUE(identity->rotations.isEmpty());
    isolated->applySessionCookie("cookie");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !isolated->isMinting().get(); }, 5000));
    EXPECT_TRUE(isolated->mintFailed().get());
    EXPECT_EQ(isolated->statusMessage().get(),
              QStringLiteral("Sign-in couldn't be completed: Couldn't reach Norvanta Identity: ") +
                  testing::FakeGatewayKeyIssuer::unreachable);
    EXPECT_EQ(isolated->sessionCookie().get(), "cookie");
    // The cookie is saved before the generation is prepared, and both come before the rotation; a
    // failed rotation adds no further change.
    EXPECT_EQ(credentials->changes, (QStringList{"saveSessionCookie", "prepareClientLifecycle"}));
    ASSERT_EQ(identity->rotations.size(), 1);
    EXPECT_EQ(identity->rotations[0].sessionCookie, "cookie");
    EXPECT_EQ(identity->rotations[0].clientInstanceId, "pelicarte-test-installation");
}

} // namespace
} // namespace pelicarte
