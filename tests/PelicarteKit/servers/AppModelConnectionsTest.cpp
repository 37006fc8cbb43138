/*
 * These tests drive the AppModel's server connections and saved servers services directly and
 * check what comes back out. Each test builds a model with fixture.make(), calls the service
 * methods in a chosen order, then reads the published values, the fixture's log or the store
 * behind the model. The connection tests lean on the attempt object that a begin call returns,
 * since finish and cancel act only while that attempt is the newest for its server. Dependencies
 * that a test replaces have to be in the fixture before make() is called.
 */
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/ssh/FileKnownHostsStore.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/servers/ServerConnections.h"

#include "support/model/AppModelFixture.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::logMessages;
using pelicarte::testing::namedServer;
using pelicarte::testing::runTask;
using pelicarte::testing::savedServerList;
using pelicarte::testing::saveServers;
using Kind = ServerPresentationProjection::Phase::Kind;

namespace app_model_connections_test {

// The category is fixed, so two diagnostics with the same message compare equal, and a test can
// build the expected value afresh instead of keeping the first one.
ConnectionDiagnostic diagnostic(const QString& message) {
    ConnectionDiagnostic d;
    d.category = ConnectionFailureCategory::unreachable;
    d.userFacingMessage = message;
    return d;
}

// GoogleTest constructs this anew for each test, so id differs between tests. It is never put in
// the saved list, which means the connection tests run against a server the model has no record
// of.
class AppModelConnectionsTest : public ::testing::Test {
protected:
    AppModelFixture fixture;
    const QUuid id = QUuid::createUuid();
};

// ---- Connection attempts ----

TEST_F(AppModelConnectionsTest, OnlyTheNewestAttemptForAServerPublishes) {
    AppModel& model = fixture.make();
    const auto a = model.serverConnectionsService().beginConnectionStateAttempt(
        id, SessionWriteSource::refresh);
    // Beginning b for the same server makes a stale at once, without a being finished or cancelled
    // first.
    const auto b = model.serverConnectionsService().beginConnectionStateAttempt(
        id, SessionWriteSource::newTerminal);
    EXPECT_FALSE(model.serverConnectionsService().isCurrent(a.dataLease));
    EXPECT_TRUE(model.serverConnectionsService().isCurrent(b.dataLease));

    // The late result of a is refused as a whole: the server stays in the connecting phase, the
    // source stays newTerminal from b, and the connected tick does not move.
    EXPECT_FALSE(model.serverConnectionsService().finishConnectionStateAttempt(
        a, ConnectionState::connected(id)));
    const ServerPresentationProjection during =
        model.serverConnectionsService().presentationProjection(id);
    EXPECT_EQ(during.phase.kind(), Kind::connecting);
    EXPECT_EQ(during.source, SessionWriteSource::newTerminal);
    EXPECT_EQ(model.serverConnectionsService().connectionState().get(),
              ConnectionState::connecting(id));
    // The tick counts connected results that were published, not attempts. It is still 0 here
    // because the connected result of a was refused, and it is 0 again below because b ends in
    // failure.
    EXPECT_EQ(model.serverConnectionsService().presentationConnectedTick().get(), 0u);

    // b is still the newest, so its result is accepted and appears twice: in the server's own
    // projection and in the connection state shared by all servers.
    EXPECT_TRUE(model.serverConnectionsService().finishConnectionStateAttempt(
        b, ConnectionState::failed(id, diagnostic("x"))));
    EXPECT_EQ(model.serverConnectionsService().presentationProjection(id).failureDiagnostic(),
              diagnostic("x"));
    EXPECT_EQ(model.serverConnectionsService().connectionState().get(),
              ConnectionState::failed(id, diagnostic("x")));
    EXPECT_EQ(model.serverConnectionsService().presentationConnectedTick().get(), 0u);
}

TEST_F(AppModelConnectionsTest, CancellingTheFirstAttemptEverRestoresIdle) {
    AppModel& model = fixture.make();
    const auto attempt = model.serverConnectionsService().beginConnectionStateAttempt(
        id, SessionWriteSource::refresh);
    // Cancelling goes back to the phase the server had before the attempt. Nothing had settled for
    // this server yet, so that is idle, both in its projection and in the shared state.
    EXPECT_TRUE(model.serverConnectionsService().cancelConnectionStateAttempt(attempt));
    EXPECT_EQ(model.serverConnectionsService().presentationProjection(id).phase.kind(), Kind::idle);
    EXPECT_EQ(model.serverConnectionsService().connectionState().get(), ConnectionState::idle());
}

TEST_F(AppModelConnectionsTest, CancellingTheNewestAfterAConnectedPhaseShowsConnectedAgain) {
    AppModel& model = fixture.make();
    const QUuid other = QUuid::createUuid();
    const auto first = model.serverConnectionsService().beginConnectionStateAttempt(
        id, SessionWriteSource::refresh);
    // The state names the attempt's own server, whatever server the caller wrote.
    EXPECT_TRUE(model.serverConnectionsService().finishConnectionStateAttempt(
        first, ConnectionState::connected(other)));
    EXPECT_EQ(model.serverConnectionsService().connectionState().get(),
              ConnectionState::connected(id));
    // This first published connection moves the tick from 0 to 1, the base for the count of 2
    // further down.
    EXPECT_EQ(model.serverConnectionsService().presentationConnectedTick().get(), 1u);

    // This attempt is left unfinished on purpose. The next one replaces it, so a cancel of the
    // newest has to reach past this connecting phase to the last settled one.
    const auto older = model.serverConnectionsService().beginConnectionStateAttempt(
        id, SessionWriteSource::recovery);
    const auto newest = model.serverConnectionsService().beginConnectionStateAttempt(
        id, SessionWriteSource::refresh);
    // There is one shared connection state for all servers and the latest publication wins, so it
    // moves to the other server while the projection for id stays separate.
    const auto elsewhere = model.serverConnectionsService().beginConnectionStateAttempt(
        other, SessionWriteSource::refresh);
    EXPECT_EQ(model.serverConnectionsService().connectionState().get(),
              ConnectionState::connecting(other));
    // The server returns to connected, not to the connecting phase of the older attempt. The
    // shared state follows to connected(id) as well, although the other server is still in the
    // middle of its attempt.
    EXPECT_TRUE(model.serverConnectionsService().cancelConnectionStateAttempt(newest));
    EXPECT_EQ(model.serverConnectionsService().presentationProjection(id).phase.kind(),
              Kind::connected);
    EXPECT_EQ(model.serverConnectionsService().connectionState().get(),
              ConnectionState::connected(id));
    // Showing the restored connected phase counts as a publication too, so the tick goes from 1 to
    // 2 without a new connection.
    EXPECT_EQ(model.serverConnectionsService().presentationConnectedTick().get(), 2u);
    // A replaced attempt does not become current again when its successor is cancelled, so
    // cancelling it is refused.
    EXPECT_FALSE(model.serverConnectionsService().cancelConnectionStateAttempt(older));
    EXPECT_EQ(model.serverConnectionsService().presentationProjection(other).phase.kind(),
              Kind::connecting);
    // Leases are kept per server: beginning and cancelling attempts for id leaves this one valid.
    EXPECT_TRUE(model.serverConnectionsService().isCurrent(elsewhere.dataLease));
}

// ---- Auth-failure breaker ----

TEST_F(AppModelConnectionsTest, ThreeRejectedLoginsInARowPauseTheServerOnce) {
    AppModel& model = fixture.make();
    // The server is saved because the breaker's log lines use its display name.
    const Server box = namedServer(QStringLiteral("Box"));
    saveServers(model.savedServersService(), {box});
    const auto rejected = ConnectionFailureCategory::authenticationFailed;
    // The empty outcome in the middle, which carries no failure, resets the run. The count goes 1,
    // 2, 0, 1, 2 and never reaches 3, although four logins were rejected in total.
    for (const auto outcome : {std::optional(rejected), std::optional(rejected),
                               std::optional<ConnectionFailureCategory>(), std::optional(rejected),
                               std::optional(rejected)})
        model.serverConnectionsService().noteConnectOutcome(box.id, outcome);
    EXPECT_FALSE(model.serverConnectionsService().automaticRetriesPaused(box.id));
    EXPECT_TRUE(logMessages(fixture.log, QStringLiteral("auth-breaker")).isEmpty());

    // The first of these two raises the count from 2 to 3 and pauses the server. The second
    // arrives while it is already paused and must not log again, hence the single expected
    // message.
    model.serverConnectionsService().noteConnectOutcome(box.id, rejected);
    model.serverConnectionsService().noteConnectOutcome(box.id, rejected);
    EXPECT_TRUE(model.serverConnectionsService().automaticRetriesPaused(box.id));
    EXPECT_EQ(logMessages(fixture.log, QStringLiteral("auth-breaker")),
              QStringList({"Box rejected our login 3 times in a row — pausing automatic "
                           "reconnects so the server's intrusion protection doesn't ban this "
                           "device. Fix the key/password, then use Try Again."}));

    // A failure of another category ends the pause just as a success would, because only rejected
    // logins in a row count.
    model.serverConnectionsService().noteConnectOutcome(box.id,
                                                        ConnectionFailureCategory::unreachable);
    EXPECT_FALSE(model.serverConnectionsService().automaticRetriesPaused(box.id));
    EXPECT_EQ(logMessages(fixture.log, QStringLiteral("auth-breaker")).last(),
              QStringLiteral("Connect outcome for Box no longer looks like a rejected login — "
                             "automatic retries resume."));
    // The count restarted: two more rejections do not pause.
    model.serverConnectionsService().noteConnectOutcome(box.id, rejected);
    model.serverConnectionsService().noteConnectOutcome(box.id, rejected);
    EXPECT_FALSE(model.serverConnectionsService().automaticRetriesPaused(box.id));
}

TEST_F(AppModelConnectionsTest, TheUsersRetryLogsEvenForAnUnknownServer) {
    AppModel& model = fixture.make();
    // Nothing was paused and no saved server has this id, yet the message is still written, with
    // the text of the id in place of a display name.
    model.serverConnectionsService().resumeAutomaticRetries(id);
    const QString name = json::uuidText(id);
    EXPECT_EQ(logMessages(fixture.log, QStringLiteral("auth-breaker")),
              QStringList({"User asked to retry " + name + " — automatic retries resumed."}));
}

// ---- Saved servers and pinned host keys ----

TEST_F(AppModelConnectionsTest, TheFirstServerAddedBecomesTheDefault) {
    AppModel& model = fixture.make();
    Server first = namedServer(QStringLiteral("First"));
    Server second = namedServer(QStringLiteral("Second"));
    model.savedServersService().addServer(first);
    model.savedServersService().addServer(second);
    // This has to be an ASSERT, because the lines below index the list and would run past its end
    // if an add had failed.
    ASSERT_EQ(savedServerList(model.savedServers()).size(), 2);
    EXPECT_TRUE(savedServerList(model.savedServers())[0].isDefault);
    EXPECT_FALSE(savedServerList(model.savedServers())[1].isDefault);
    // The stored list equals the published one, so each add was also written to the store.
    EXPECT_EQ(fixture.servers->loadAll(), savedServerList(model.savedServers()));

    // The same value twice: an update changes only the first.
    model.savedServersService().addServer(second);
    // The list is now First, Second, Second. The renamed copy fits both of the last two entries,
    // and only the one at index 1 takes the new name.
    second.displayName = QStringLiteral("Renamed");
    model.savedServersService().updateServer(second);
    EXPECT_EQ(savedServerList(model.savedServers())[1].displayName, QStringLiteral("Renamed"));
    EXPECT_EQ(savedServerList(model.savedServers())[2].displayName, QStringLiteral("Second"));
    EXPECT_EQ(fixture.servers->loadAll(), savedServerList(model.savedServers()));

    const QList<Server> before = savedServerList(model.savedServers());
    // Emptying the store behind the model's back makes an unwanted save visible: if updating an
    // unknown server wrote the list, the store would hold three entries again.
    fixture.servers->saveAll({});
    model.savedServersService().updateServer(namedServer(QStringLiteral("Stranger")));
    EXPECT_EQ(savedServerList(model.savedServers()), before);
    EXPECT_TRUE(fixture.servers->loadAll().isEmpty());
}

TEST_F(AppModelConnectionsTest, RevokingAPinLogsWhatHappened) {
    QTemporaryDir folder;
    // The store must be swapped in before make(), which builds the model from these dependencies.
    // A real file store is used so that the failure further down comes from the file system.
    fixture.dependencies.knownHosts =
        std::make_shared<FileKnownHostsStore>(folder.filePath(QStringLiteral("known-hosts.json")));
    AppModel& model = fixture.make();
    // No pin was ever stored for this host and port, and revoking still succeeds and logs.
    EXPECT_TRUE(model.serverConnectionsService().revokeTrustedHostIdentity(
        QStringLiteral("box.example"), 2222));
    EXPECT_EQ(logMessages(fixture.log, QStringLiteral("hostkey")),
              QStringList({"User chose to trust the new identity for box.example:2222 — old "
                           "fingerprint revoked; reconnecting."}));

    // A store whose file is a folder can be neither read nor written.
    const QString blocked = folder.filePath(QStringLiteral("blocked"));
    QDir().mkpath(blocked);
    // A second store on the same path supplies the error text, so the expected message holds on
    // any platform without spelling out the system's wording.
    FileKnownHostsStore broken(blocked);
    QString storeError;
    try {
        broken.revoke(QStringLiteral("box.example"), 22);
    } catch (const std::exception& error) {
        storeError = QString::fromUtf8(error.what());
    }
    // Without this check a store that did not throw would leave the text empty, and the comparison
    // at the end would expect a message with no reason in it.
    ASSERT_FALSE(storeError.isEmpty());
    fixture.dependencies.knownHosts = std::make_shared<FileKnownHostsStore>(blocked);
    AppModel& failing = fixture.make();
    // The store's exception does not reach the caller: it comes back as false, and its text ends
    // the log message.
    EXPECT_FALSE(failing.serverConnectionsService().revokeTrustedHostIdentity(
        QStringLiteral("box.example"), 22));
    EXPECT_EQ(logMessages(fixture.log, QStringLiteral("hostkey")).last(),
              "Couldn't revoke the pinned fingerprint for box.example:22: " + storeError);
}

} // namespace app_model_connections_test
