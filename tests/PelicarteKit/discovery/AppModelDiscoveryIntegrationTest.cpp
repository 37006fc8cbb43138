/*
 * Tests how the app model discovers tmux sessions over SSH and what it then keeps, files or
 * forgets. The tests make and kill sessions with shell commands, run a refresh, sweep or check to
 * its end with runTask, and then read the roster, workspace items, recent and starred lists and
 * connection state. A change on the server therefore shows in the model only after one of these
 * tasks has run. A recorder attached to the model counts the follow-up work that discovery sets
 * off.
 */
#include "../model/ScriptedServer.h"
#include "../model/SessionEntries.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/persistence/RecentlyUsedStore.h"
#include "PelicarteCore/persistence/StarredSessionsStore.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/model/ListedSessions.h"
#include "support/model/ModelOverSshd.h"
#include "support/model/SampledValues.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_discovery_integration_test {

// The model against a real sshd and tmux through the real connection factory: sessions on the
// default socket and on "kc".
class AppModelDiscoveryIntegration : public ModelOverSshd {
protected:
    // The order matters: the base class prepares the fixture, the in-memory stores replace its
    // dependencies before the model is made from them, and the workspace is added through the
    // finished model.
    void SetUp() override {
        ModelOverSshd::SetUp();
        fixture.dependencies.recentlyUsedStore = std::make_shared<InMemoryRecentlyUsedStore>();
        fixture.dependencies.starredSessionsStore =
            std::make_shared<InMemoryStarredSessionsStore>();
        model = &makeModel();
        recorder = std::make_unique<ExtrasRecorder>(*model);
        model->workspaceListService().replaceWorkspaces({workspace("Default", {})});
    }
    // Pending sleeps are drained before the base class takes down what the waiting work may still
    // use.
    void TearDown() override {
        ManualSleeper::drain();
        ModelOverSshd::TearDown();
    }
    // Reads the first workspace, so there must be one. SetUp adds it empty, which means that the
    // items found here were filed by discovery or by the test itself.
    QStringList filed() const { return names(model->workspaceList().workspaces().get()[0].items); }

    // Not owned: makeModel() hands out a reference.
    AppModel* model = nullptr;
    std::unique_ptr<ExtrasRecorder> recorder;
};

TEST_F(AppModelDiscoveryIntegration, ARefreshConnectsPublishesTheRosterAndEmptyOwnerMaps) {
    // The option -L kc starts a separate tmux server on its own socket, so listing the default
    // socket alone would miss beta.
    tmux("tmux new-session -d -s alpha && tmux -L kc new-session -d -s beta");
    QList<ConnectionState> states;
    QObject watcher;
    // Subscribed before the refresh, because connecting is a passing state that a look at the
    // value afterwards would miss.
    model->serverConnectionsService().connectionState().subscribe(
        &watcher, [&](const ConnectionState& state) { states.append(state); });

    runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    EXPECT_EQ(states,
              QList<ConnectionState>({ConnectionState::idle(), ConnectionState::connecting(box.id),
                                      ConnectionState::connected(box.id)}));
    QStringList listed = names(roster());
    listed.sort();
    EXPECT_EQ(listed, QStringList({"alpha", "beta"}));
    // The fallback is deliberately not empty. If the server had no entry, the comparison would
    // fail instead of mistaking a missing map for an empty one.
    EXPECT_EQ(model->sessionDirectory().sessionOwnersByServerId().get().value(box.id, {{"x", {}}}),
              (QHash<QString, QSet<QString>>{}));
    EXPECT_TRUE(model->sessionDirectory().sessionLabelsByServerId().get().contains(box.id));
    EXPECT_TRUE(model->sessionDirectory().sessionLabelsByServerId().get().value(box.id).isEmpty());
    EXPECT_EQ(filed().size(), 2);
    EXPECT_EQ(recorder->count("sampled"), 1);
    QStringList granted = recorder->calls.filter("authority@");
    EXPECT_EQ(granted.size(), 2) << "one per sampled pane";
    // Both calls must carry the same value, so removing duplicates leaves a single entry.
    granted.removeDuplicates();
    EXPECT_EQ(granted, QStringList{"authority@1"});
    EXPECT_TRUE(model->sessionDiscoveryService().sweptServerIds().contains(box.id));
}

// A session made on the server between two sweeps is listed by the second, though its slower
// half is not due for 16 seconds; a sweep that finds nothing new lists nothing.
TEST_F(AppModelDiscoveryIntegration, ASessionMadeBetweenSweepsIsListedByTheNext) {
    tmux("tmux new-session -d -s alpha");
    SessionDiscovery& discovery = model->sessionDiscoveryService();
    // The first sweep does its slower half as well, which accounts for the one full sweep counted
    // at the end.
    runTask(discovery.sampleSessionStatuses(box.id));
    ASSERT_EQ(names(roster()), QStringList{"alpha"});

    tmux("tmux new-session -d -s beta");
    // Follows the first sweep at once, so beta has to be found by the quick half alone.
    runTask(discovery.sampleSessionStatuses(box.id));
    QStringList listed = names(roster());
    listed.sort();
    EXPECT_EQ(listed, QStringList({"alpha", "beta"}));
    EXPECT_EQ(recorder->count("sweptInFull"), 1) << "the slower half was not due";
}

TEST_F(AppModelDiscoveryIntegration, RefreshesChecksAndProbesShareOneLogin) {
    tmux("tmux new-session -d -s alpha");
    const auto logins = [] { return server->log().count(QStringLiteral("Accepted publickey")); };
    // The server is shared and its log may already hold earlier logins, so only the difference is
    // compared.
    const qsizetype before = logins();
    // Three rounds of three operations make nine uses of the server, and all of them must go over
    // one connection.
    for (int round = 0; round < 3; ++round) {
        runTask(model->sessionDiscoveryService().refreshSessions(box.id));
        EXPECT_EQ(runTask(model->sessionDiscoveryService().sessionAliveness(box.id, "alpha",
                                                                            std::nullopt)),
                  SessionAliveness::alive);
        EXPECT_FALSE(runTask(
            model->sessionDiscoveryService().pruneIfSessionGone(box.id, "alpha", std::nullopt)));
    }
    EXPECT_EQ(logins() - before, 1) << server->log().toStdString();
}

TEST_F(AppModelDiscoveryIntegration, ARefusedConnectionFailsWithTheSavedEndpoint) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    // The system picked a free port for the probe. Once the probe is closed nothing listens there,
    // so a connection is refused at once instead of running into a timeout.
    box.port = probe.serverPort();
    probe.close();
    // The changed port must be saved, since the refresh is given only the server's id.
    saveServers(model->savedServersService(), {box});
    // Retries start out paused so that the end of the test can show that this refresh lifted the
    // pause.
    pelicarte::testing::pauseRetries(model->serverConnectionsService(), box.id);

    ::testing::internal::CaptureStderr();
    runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    const QString console = QString::fromStdString(::testing::internal::GetCapturedStderr());

    const std::optional<ConnectionDiagnostic> diagnostic =
        model->serverConnectionsService().presentationProjection(box.id).failureDiagnostic();
    ASSERT_TRUE(diagnostic);
    EXPECT_EQ(diagnostic->category, ConnectionFailureCategory::unreachable);
    EXPECT_EQ(diagnostic->host, box.hostname);
    EXPECT_EQ(diagnostic->port, box.port);
    EXPECT_EQ(model->serverConnectionsService().connectionState().get(),
              ConnectionState::failed(box.id, *diagnostic));
    // Matching from the start also shows that nothing else was written to the error stream before
    // this line.
    EXPECT_TRUE(console.startsWith("PELICARTE_DIAG: refreshSessions failed: "))
        << console.toStdString();
    EXPECT_TRUE(console.contains(" | full=unreachable(")) << console.toStdString();
    // The breaker heard an outcome that is no rejected login.
    EXPECT_FALSE(model->serverConnectionsService().automaticRetriesPaused(box.id));
    // A failed refresh leaves no entry at all. An empty list would claim that the server was
    // reached and has no sessions.
    EXPECT_FALSE(model->sessionDirectory().sessionsByServerId().get().contains(box.id));
}

// A killed session leaves with its items, recent entry and star; another server's entries and a
// killed session whose state is still held stay.
TEST_F(AppModelDiscoveryIntegration, KilledSessionsArePrunedByTheNextRefresh) {
    tmux("tmux new-session -d -s alpha && tmux -L kc new-session -d -s beta && tmux new-session "
         "-d -s keep");
    runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    ASSERT_EQ(filed().size(), 3);
    // A second server with a session of the same name: pruning has to match the server's id as
    // well as the name.
    const QUuid elsewhere = QUuid::createUuid();
    showRecentlyUsed(fixture, {recent(box.id, "alpha"), recent(elsewhere, "alpha")});
    showStarred(fixture, {star(box.id, "alpha"), star(elsewhere, "alpha")});
    // Workspaces are replaced as a whole, so the list is copied, extended and handed back with the
    // discovered items still in it.
    QList<Workspace> filing = model->workspaceList().workspaces().get();
    filing[0].items.append(item(elsewhere, "alpha"));
    model->workspaceListService().replaceWorkspaces(filing);
    // Beta is held as busy, which keeps it in the roster and the workspace although its session is
    // killed below.
    pelicarte::testing::SampledValues(model->statusSamplingService())
        .states({{{box.id, "beta", QString("kc")}, AwaitingState::agentBusy}});

    tmux("tmux kill-session -t alpha && tmux -L kc kill-session -t beta");
    runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    QStringList shown = names(roster());
    shown.sort();
    EXPECT_EQ(shown, QStringList({"beta", "keep"}));
    QStringList kept = filed();
    kept.sort();
    // The alpha that is left belongs to the other server; the one on this server was pruned.
    EXPECT_EQ(kept, QStringList({"alpha", "beta", "keep"}));
    EXPECT_EQ(model->favorites().recentlyUsedSessions().get(), QList({recent(elsewhere, "alpha")}));
    // A star outlives its session: that is when it offers to reconnect.
    EXPECT_EQ(model->favorites().starredSessions().get(),
              QList({star(box.id, "alpha"), star(elsewhere, "alpha")}));
}

TEST_F(AppModelDiscoveryIntegration, CheckingOneSessionReListsAndForgetsOnlyWhatIsGone) {
    tmux("tmux new-session -d -s alpha && tmux -L kc new-session -d -s beta && tmux new-session "
         "-d -s gamma");
    runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    // No refresh follows, so the model still lists gamma until the check on beta lists the
    // sessions again.
    tmux("tmux kill-session -t gamma");

    // Alive (found by the scan on "kc" though asked on the default socket): false, yet the
    // re-listing prunes gamma.
    EXPECT_FALSE(
        runTask(model->sessionDiscoveryService().pruneIfSessionGone(box.id, "beta", std::nullopt)));
    QStringList kept = filed();
    kept.sort();
    EXPECT_EQ(kept, QStringList({"alpha", "beta"}));

    tmux("tmux kill-session -t alpha");
    showRecentlyUsed(fixture, {recent(box.id, "alpha")});
    // A held state protects a session from a refresh, but not from a check of that very session:
    // once it is found gone, its state is dropped with its items and recent entry.
    pelicarte::testing::SampledValues(model->statusSamplingService())
        .states({{{box.id, "alpha", std::nullopt}, AwaitingState::agentBusy}});
    EXPECT_TRUE(runTask(
        model->sessionDiscoveryService().pruneIfSessionGone(box.id, "alpha", std::nullopt)));
    EXPECT_EQ(filed(), QStringList{"beta"});
    EXPECT_TRUE(model->favorites().recentlyUsedSessions().get().isEmpty());
    EXPECT_TRUE(model->statusSampling().sessionStates().get().isEmpty());
    EXPECT_EQ(names(roster()), QStringList{"beta"});

    // A paused server is not asked, yet its aliveness is.
    pelicarte::testing::pauseRetries(model->serverConnectionsService(), box.id);
    // The roster is emptied by hand. If the check listed the paused server again, beta would
    // reappear in it.
    pelicarte::testing::listSessions(model->sessionDirectoryService(), {});
    // False does not promise that the session is alive, only that it was not found gone; here the
    // server was not asked.
    EXPECT_FALSE(runTask(
        model->sessionDiscoveryService().pruneIfSessionGone(box.id, "beta", QString("kc"))));
    EXPECT_TRUE(model->sessionDirectory().sessionsByServerId().get().isEmpty());
    // Asking for aliveness does reach the paused server, and tells the running beta from the
    // killed alpha.
    EXPECT_EQ(
        runTask(model->sessionDiscoveryService().sessionAliveness(box.id, "beta", QString("kc"))),
        SessionAliveness::alive);
    EXPECT_EQ(
        runTask(model->sessionDiscoveryService().sessionAliveness(box.id, "alpha", std::nullopt)),
        SessionAliveness::gone);
    // A server id that was never saved gives unknown and not gone, so a caller can tell a failed
    // lookup from a session that has ended.
    EXPECT_EQ(runTask(model->sessionDiscoveryService().sessionAliveness(QUuid::createUuid(), "beta",
                                                                        std::nullopt)),
              SessionAliveness::unknown);
}

} // namespace app_model_discovery_integration_test
