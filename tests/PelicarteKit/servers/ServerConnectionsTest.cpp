/*
 * Checks how connection attempts, rejections and host-key reports change what is known of a
 * server, and how such changes are announced. The fixture subscribes to the change notices and
 * collects each delivery in a list. Deliveries wait for the event loop, so a test makes its
 * changes, calls processEvents and then compares the list, clearing it between steps. The saved
 * servers are a real object over in-memory stores, so a deletion made there reaches the
 * connections through their own link.
 */
#include "PelicarteKit/servers/ServerConnections.h"

#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/servers/ServerListNotices.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/persistence/InMemoryKnownHostsStore.h"
#include "PelicarteCore/persistence/InMemorySecretStore.h"
#include "PelicarteCore/persistence/InMemoryServerStore.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteKit/preferences/DefaultsStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace server_connections_test {

using Facet = ServerConnections::ServerFacet;
using Changes = ServerConnections::ServerChanges::Changes;

// Meets the interface and drops each notice, as the tests here look at the connections alone.
class QuietNotices final : public ServerListNotices {
public:
    void reportServerLoadNotice(const ServerLoadNotice&) override {}
    void forgetUnreadableServerList() override {}
    void noteSaveSucceeded(const QString&) override {}
    void reportSaveFailure(const QString&, const QString&) override {}
};

// The connections over in-memory stores, with no way out to a real server.
class ServerConnectionsTest : public ::testing::Test {
protected:
    // The body runs once all members are built, so the connections already stand over the saved
    // servers when the box is added to them.
    ServerConnectionsTest() {
        box.id = QUuid::createUuid();
        box.lifetimeToken = QUuid::createUuid();
        box.displayName = QStringLiteral("Box");
        box.hostname = QStringLiteral("box.example");
        box.port = 22;
        saved.addServer(box);
        connections.serverChanges().subscribe(&context,
                                              [this](const Changes& c) { turns.append(c); });
    }

    // Three rejections in a row stop the automatic retries. The deletion test below shows that two
    // are not enough.
    void pause(const QUuid& id) {
        for (int rejected = 0; rejected < 3; ++rejected)
            connections.noteConnectOutcome(id, ConnectionFailureCategory::authenticationFailed);
    }

    QTemporaryDir folder;
    QObject model;
    QObject context;
    QuietNotices notices;
    DiagnosticLog log{50, std::nullopt, 1};
    std::shared_ptr<InMemoryKnownHostsStore> knownHosts =
        std::make_shared<InMemoryKnownHostsStore>();
    std::shared_ptr<DefaultsStore> defaults =
        DefaultsStore::inFile(folder.filePath(QStringLiteral("d.ini")));
    // Must stay above connections, which receives it on construction; members are built from top
    // to bottom and destroyed in reverse.
    SavedServers saved{{.model = &model,
                        .serverStore = std::make_shared<InMemoryServerStore>(),
                        .secretStore = std::make_shared<InMemorySecretStore>(),
                        .standardDefaults = *defaults,
                        .standardDefaultsAsking = *defaults},
                       notices};
    ServerConnections connections{saved,
                                  {.model = &model,
                                   .secretStore = std::make_shared<InMemorySecretStore>(),
                                   .knownHosts = knownHosts,
                                   .log = &log,
                                   .deviceKeyFile = {},
                                   .backgroundConnectionFactory = {},
                                   .connectionQuietSpell = std::chrono::milliseconds(0)}};
    Server box;
    QList<Changes> turns;
};

// One turn's attempts and pauses arrive as one notice naming each server once with what changed.
TEST_F(ServerConnectionsTest, AServersChangesArriveOncePerTurnWithTheirFacets) {
    // This id belongs to no saved server. Rejections are counted by id alone, so it can be paused
    // all the same.
    const QUuid other = QUuid::createUuid();
    const ConnectionStateAttempt attempt =
        connections.beginConnectionStateAttempt(box.id, SessionWriteSource::unspecified);
    QCoreApplication::processEvents();
    EXPECT_EQ(turns, QList<Changes>{(Changes{{box.id, Facet::presentation}})});

    turns.clear();
    EXPECT_TRUE(
        connections.finishConnectionStateAttempt(attempt, ConnectionState::connected(box.id)));
    pause(other);
    // The fourth rejection, one past the limit, must add nothing to the notice.
    connections.noteConnectOutcome(other, ConnectionFailureCategory::authenticationFailed);
    // Nothing arrives during the calls themselves, which is what lets several changes share one
    // notice.
    EXPECT_TRUE(turns.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(turns.size(), 1);
    // The finished attempt names the box with its presentation; the four rejections name the other
    // server once, with retriesPaused.
    EXPECT_EQ(turns[0], (Changes{{box.id, Facet::presentation}, {other, Facet::retriesPaused}}));
    EXPECT_TRUE(connections.serverPresentation().get().value(box.id).isConnected());
    EXPECT_EQ(connections.presentationConnectedTick().get(), 1u);
    EXPECT_EQ(connections.connectionState().get(), ConnectionState::connected(box.id));

    // A superseded attempt publishes nothing, so it names no server.
    const ConnectionStateAttempt old =
        connections.beginConnectionStateAttempt(box.id, SessionWriteSource::unspecified);
    // A second attempt for the same server supersedes the first, whose handle is from now on
    // refused.
    connections.beginConnectionStateAttempt(box.id, SessionWriteSource::unspecified);
    QCoreApplication::processEvents();
    // The two starts have been announced by now and are dropped, so anything that follows would
    // come from the late finish.
    turns.clear();
    EXPECT_FALSE(connections.finishConnectionStateAttempt(old, ConnectionState::idle()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(turns.isEmpty());
}

// A deleted server's paused retries and rejection count go with it.
TEST_F(ServerConnectionsTest, ADeletedServerIsForgotten) {
    pause(box.id);
    // With four rejections there is both a pause and a count to forget.
    connections.noteConnectOutcome(box.id, ConnectionFailureCategory::authenticationFailed);
    QCoreApplication::processEvents();
    turns.clear();

    saved.deleteServer(box.id);
    // The pause is gone as soon as the deletion returns; the notice about it follows with the next
    // round of events.
    EXPECT_FALSE(connections.automaticRetriesPaused(box.id));
    QCoreApplication::processEvents();
    EXPECT_EQ(turns, QList<Changes>{(Changes{{box.id, Facet::retriesPaused}})});
    // The count started again: two rejections do not pause.
    connections.noteConnectOutcome(box.id, ConnectionFailureCategory::authenticationFailed);
    connections.noteConnectOutcome(box.id, ConnectionFailureCategory::authenticationFailed);
    // Had the old count survived the deletion, these two rejections would have come on top of it
    // and paused the server again.
    EXPECT_FALSE(connections.automaticRetriesPaused(box.id));
}

// Trusting pins only the key a mismatch reported, and says whether the caller should list again.
TEST_F(ServerConnectionsTest, TrustingANewIdentityPinsOnlyTheReportedKey) {
    // A pinned key alone is no report of a mismatch, so trusting is refused for the box as well as
    // for an id nobody knows.
    knownHosts->trust(box.hostname, 22, QStringLiteral("SHA256:old"));
    EXPECT_FALSE(connections.trustNewHostIdentity(box.id));
    EXPECT_FALSE(connections.trustNewHostIdentity(QUuid::createUuid()));
    // The fingerprint to pin is taken from the error: of "SHA256:old" and "SHA256:new", the second
    // is what the store holds after trusting.
    connections.rememberReportedHostKey(
        box.id, std::make_exception_ptr(SSHError::hostKeyMismatch("SHA256:old", "SHA256:new")));
    EXPECT_TRUE(connections.trustNewHostIdentity(box.id));
    EXPECT_EQ(knownHosts->fingerprint(box.hostname, 22), QStringLiteral("SHA256:new"));
    EXPECT_FALSE(connections.trustNewHostIdentity(box.id)) << "the report is used once";
}

} // namespace server_connections_test
