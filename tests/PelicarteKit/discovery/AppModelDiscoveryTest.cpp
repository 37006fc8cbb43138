/*
 * Runs session refreshes through an AppModel against a scripted server and checks what they leave
 * in the roster, the session owners, the workspaces and the server's shown connection state. A
 * test sets a reply function that answers commands by their kind, starts a refresh and reads the
 * published values back. Where overlap or cancellation matters, a hold keeps a chosen command
 * waiting until release() is called, which fixes the order of events. The counts of connects and
 * closes tell whether a connection was shared, avoided or given up.
 */
#include "../model/ScriptedServer.h"
#include "../model/SessionEntries.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/WaitUntil.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_discovery_test {

// Picks out the ownership registry read by the file name in the command, so a test can fail or
// answer that read apart from the session listing.
bool isRegistryRead(const QString& command) {
    return command.contains(QStringLiteral("ownership.jsonl"));
}

class AppModelDiscovery : public ::testing::Test {
protected:
    void SetUp() override {
        // The scripted server goes in before make(), because the model is built from the fixture's
        // dependencies as they stand at that call.
        scripted.install(fixture);
        model = &fixture.make();
        recorder = std::make_unique<ExtrasRecorder>(*model);
        saveServers(model->savedServersService(), {box});
    }
    void replyWithListing(QString listing) {
        // The listing is captured by value, so each call installs a complete new answer. Commands
        // other than the listing succeed with empty text.
        scripted.reply = [listing](const QString& command) {
            return ScriptedReply::text(isListing(command) ? listing : QString());
        };
    }
    QList<TmuxSession> roster() const {
        // A server with no entry reads as an empty list, the same as one whose roster was
        // published empty.
        return model->sessionDirectory().sessionsByServerId().get().value(box.id);
    }

    AppModelFixture fixture;
    ScriptedServer scripted;
    // The fixture owns the model, so a test that calls make() again has to point this at the new
    // one.
    AppModel* model = nullptr;
    std::unique_ptr<ExtrasRecorder> recorder;
    const Server box = namedServer(QStringLiteral("Box"));
};

TEST_F(AppModelDiscovery, AnUnknownServerIsLeftAlone) {
    // The id is random and belongs to no saved server, so the refresh has nothing to reach and
    // must also leave the overall connection state at idle.
    runTask(model->sessionDiscoveryService().refreshSessions(QUuid::createUuid()));
    EXPECT_EQ(scripted.connects, 0);
    EXPECT_EQ(model->serverConnectionsService().connectionState().get(), ConnectionState::idle());
}

// Operations in a row share the server's kept connection until a wake or a network change, after
// which the next one logs in anew.
TEST(AppModelKeptConnections, ARecoveryRetiresTheKeptConnection) {
    AppModelFixture fixture;
    ScriptedServer scripted;
    scripted.install(fixture);
    // Two minutes far outlasts the test, so the kept connection does not lapse between the
    // refreshes and the one close counted below comes from the recovery.
    fixture.dependencies.connectionQuietSpell = std::chrono::minutes(2);
    const Server box = namedServer(QStringLiteral("Box"));
    AppModel& model = fixture.make();
    saveServers(model.savedServersService(), {box});
    runTask(model.sessionDiscoveryService().refreshSessions(box.id));
    runTask(model.sessionDiscoveryService().refreshSessions(box.id));
    EXPECT_EQ(scripted.connects, 1);
    EXPECT_EQ(scripted.closes, 0);
    model.serverConnectionsService().raiseConnectivityRecovery();
    // The close may come after raiseConnectivityRecovery() has returned, so it is waited for
    // rather than checked at once.
    EXPECT_TRUE(waitUntil([&] { return scripted.closes == 1; }));
    runTask(model.sessionDiscoveryService().refreshSessions(box.id));
    EXPECT_EQ(scripted.connects, 2);
}

// A refresh overtaken by a later one for the same server does not publish its roster.
TEST_F(AppModelDiscovery, ASupersededRefreshPublishesNoRoster) {
    replyWithListing(listingLine("early"));
    // Holds the first listing only. The flag is reached just for listing commands: the first finds
    // it false, sets it and is held, and the second finds it true and passes. Other commands never
    // flip it, so the early refresh is sure to stop at its listing while the late one runs
    // through.
    scripted.hold = [held = false](const QString& command) mutable {
        return isListing(command) && !std::exchange(held, true);
    };
    auto early = model->sessionDiscoveryService().refreshSessions(box.id);
    replyWithListing(listingLine("late"));
    runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    ASSERT_EQ(roster().size(), 1);
    EXPECT_EQ(roster()[0].name, "late");

    // The early refresh resumes only here, with the later roster already published. It has to run
    // to its end before the checks, or they would pass simply because it had not finished.
    scripted.release();
    runTask(std::move(early));
    ManualSleeper::drain();
    EXPECT_EQ(roster()[0].name, "late");
    EXPECT_TRUE(model->serverConnectionsService().presentationProjection(box.id).isConnected());
    EXPECT_EQ(scripted.closes, 1) << "the two refreshes shared one connection";
}

// A missed session that still has a state stays after the listed ones and keeps its items; one
// without a state goes with its items.
TEST_F(AppModelDiscovery, TheMergeKeepsMissedSessionsThatStillHaveAState) {
    pelicarte::testing::listSessions(model->sessionDirectoryService(),
                                     {{box.id, {listed("stateful"), listed("stateless")}}});
    // The state is keyed to socket "kc", while the listed session and the item are made without
    // naming a socket. The session's survival here therefore does not rest on the three spelling
    // the socket alike.
    pelicarte::testing::SampledValues(model->statusSamplingService())
        .states({{{box.id, "stateful", QString("kc")}, AwaitingState::agentBusy}});
    // The stateful session's filed conversation, whose last turn the refresh reads.
    WorkspaceItem stateful = item(box.id, "stateful");
    stateful.claudeConversationId = QStringLiteral("cafe-1");
    model->workspaceListService().replaceWorkspaces(
        {workspace("A", {stateful, item(box.id, "stateless")})});
    replyWithListing(listingLine("fresh"));
    runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    // The roster puts what the server listed first and the missed session after it. The workspace
    // keeps its own order instead: "stateful" holds its place, "stateless" is dropped and the new
    // "fresh" is added at the end.
    EXPECT_EQ(names(roster()), QStringList({"fresh", "stateful"}));
    EXPECT_EQ(names(model->workspaceList().workspaces().get()[0].items),
              QStringList({"stateful", "fresh"}));
    EXPECT_EQ(recorder->calls, QStringList({"sampled"}));
    EXPECT_EQ(model->statusSampling().lastIssuedPaneTailAuthorityEpoch(), 1u);
    EXPECT_EQ(scripted.commands.count(TmuxCommands::lastHumanTurns({{"cafe-1", std::nullopt}})), 1)
        << "the last turns of the merged roster were read";
}

TEST_F(AppModelDiscovery, OwnersAreReplacedOnlyWhenTheRegistryCouldBeRead) {
    const QHash<QString, QSet<QString>> before{{"s", {"ann"}}};
    model->sessionDirectoryService().noteSessionOwners(box.id, before);
    // Only the registry read fails here. The listing still succeeds, so the roster is published
    // while the owners noted beforehand stay as they were.
    scripted.reply = [](const QString& command) {
        return isRegistryRead(command)
                   ? ScriptedReply::error(SSHError::remoteCommandFailed(126, "denied"))
                   : ScriptedReply::text(isListing(command) ? listingLine("s") : QString());
    };
    runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    EXPECT_EQ(model->sessionDirectory().sessionOwnersByServerId().get().value(box.id), before);
    EXPECT_EQ(names(roster()), QStringList{"s"});

    // The registry now answers with one line of JSON for "s". The owners become {"bob"} and not
    // {"ann", "bob"}, since a readable registry replaces the earlier set instead of adding to it.
    scripted.reply = [](const QString& command) {
        return ScriptedReply::text(
            isRegistryRead(command)
                ? QStringLiteral(R"({"session":"s","owner":"bob","label":"Bob's"})"
                                 "\n")
                : QString());
    };
    runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    EXPECT_EQ(model->sessionDirectory().sessionOwnersByServerId().get().value(box.id),
              (QHash<QString, QSet<QString>>{{"s", {"bob"}}}));
    EXPECT_EQ(model->sessionDirectory().sessionLabelsByServerId().get().value(box.id).value("s"),
              "Bob's");
    // Counted over both refreshes, the one whose registry read failed included.
    EXPECT_EQ(scripted.sent(TmuxCommands::listCrossAccountPairings), 1);
}

TEST_F(AppModelDiscovery, AFailedPaneSampleStillShowsTheServerConnected) {
    // The connection and the listing work and only the pane sweep breaks, so the failure must not
    // be shown as a lost server. No "sampled" call is recorded, yet the pane tail epoch has
    // already been issued and stays at 1.
    scripted.reply = [](const QString& command) {
        return isSweep(command) ? ScriptedReply::error(SSHError::channelClosed())
                                : ScriptedReply::text({});
    };
    runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    EXPECT_TRUE(model->serverConnectionsService().presentationProjection(box.id).isConnected());
    EXPECT_EQ(recorder->count("sampled"), 0);
    EXPECT_EQ(model->statusSampling().lastIssuedPaneTailAuthorityEpoch(), 1u);
}

TEST_F(AppModelDiscovery, ACancelledRefreshRestoresThePresentationQuietly) {
    pelicarte::testing::listSessions(model->sessionDirectoryService(), {{box.id, {listed("kept")}}});
    // With the listing held, the refresh is stopped partway and the connecting state can be seen
    // before the cancellation.
    scripted.hold = isListing;
    CancellationToken cancellation;
    ::testing::internal::CaptureStderr();
    auto refresh = model->sessionDiscoveryService().refreshSessions(
        box.id, AppModelTaskScope().withCancellation(cancellation));
    EXPECT_TRUE(model->serverConnectionsService().presentationProjection(box.id).isConnecting());
    // Cancelling before the release makes the held answer arrive in a refresh that is already
    // cancelled. Released first, the refresh could finish normally and replace the "kept" roster.
    cancellation.cancel();
    scripted.release();
    runTask(std::move(refresh));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(model->serverConnectionsService().presentationProjection(box.id).phase,
              ServerPresentationProjection::Phase::idle());
    EXPECT_EQ(names(roster()), QStringList{"kept"});
}

TEST_F(AppModelDiscovery, APausedServerIsNotCheckedButItsAlivenessIsAsked) {
    pelicarte::testing::pauseRetries(model->serverConnectionsService(), box.id);
    // False means that nothing was pruned. With retries paused the check does not even connect, so
    // it has no evidence that the session is gone.
    EXPECT_FALSE(
        runTask(model->sessionDiscoveryService().pruneIfSessionGone(box.id, "s", std::nullopt)));
    EXPECT_EQ(scripted.connects, 0);
    // A direct question about aliveness connects in spite of the pause, and "present" in the
    // has-session answer reads as alive. The connection made for it is closed again.
    scripted.reply = [](const QString& command) {
        return ScriptedReply::text(command.contains("has-session") ? "present" : "");
    };
    EXPECT_EQ(runTask(model->sessionDiscoveryService().sessionAliveness(box.id, "s", std::nullopt)),
              SessionAliveness::alive);
    EXPECT_EQ(scripted.connects, 1);
    EXPECT_EQ(scripted.closes, 1);
}

// Known hosts store whose revoke fails, as with a file that cannot be written. It reports no
// pinned key and ignores trust, and its exception text is what the log line in the test must
// carry.
class ThrowingRevoke : public KnownHostsStoring {
public:
    std::optional<QString> fingerprint(const QString&, int) override { return std::nullopt; }
    void trust(const QString&, int, const QString&) override {}
    void revoke(const QString&, int) override { throw std::runtime_error("read-only file"); }
};

// Trusting the new identity pins the key the mismatch reported, so the reconnect refuses any
// other key it might meet.
TEST_F(AppModelDiscovery, TrustingANewIdentityPinsTheReportedKey) {
    fixture.dependencies.knownHosts->trust(box.hostname, box.port, "SHA256:old");
    // Before any mismatch has been reported there is no new key to pin, so the request is refused
    // and the old fingerprint stays.
    EXPECT_FALSE(model->serverConnectionsService().trustNewHostIdentity(box.id));
    EXPECT_EQ(scripted.connects, 0);
    EXPECT_EQ(fixture.dependencies.knownHosts->fingerprint(box.hostname, box.port), "SHA256:old");

    scripted.connectFailure =
        std::make_exception_ptr(SSHError::hostKeyMismatch("SHA256:old", "SHA256:new"));
    runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    EXPECT_EQ(model->serverConnectionsService()
                  .presentationProjection(box.id)
                  .failureDiagnostic()
                  ->category,
              ConnectionFailureCategory::hostKeyMismatch);

    scripted.connectFailure = nullptr;
    EXPECT_TRUE(model->serverConnectionsService().trustNewHostIdentity(box.id));
    runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    EXPECT_EQ(fixture.dependencies.knownHosts->fingerprint(box.hostname, box.port), "SHA256:new");
    // The attempt refused for its key counts as the first connect, so trusting the new key
    // accounts for just one more.
    EXPECT_EQ(scripted.connects, 2);
    EXPECT_TRUE(model->serverConnectionsService().presentationProjection(box.id).isConnected());
    EXPECT_EQ(logMessages(fixture.log, "hostkey").last(),
              "User chose to trust the new identity for box.example:22 — old fingerprint "
              "revoked; reconnecting.");
}

TEST_F(AppModelDiscovery, ARevokeTheStoreRefusesDoesNotReconnect) {
    fixture.dependencies.knownHosts = std::make_shared<ThrowingRevoke>();
    // The model has to be made again to pick up the replaced store, and the server saved again for
    // the new model.
    model = &fixture.make();
    saveServers(model->savedServersService(), {box});
    scripted.connectFailure =
        std::make_exception_ptr(SSHError::hostKeyMismatch("SHA256:old", "SHA256:new"));
    runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    scripted.connectFailure = nullptr;
    // The revoke throws, so the call reports false and the connect count stays at the one failed
    // attempt, although the server would accept a connection by now.
    EXPECT_FALSE(model->serverConnectionsService().trustNewHostIdentity(box.id));
    EXPECT_EQ(scripted.connects, 1);
    EXPECT_EQ(logMessages(fixture.log, "hostkey").last(),
              "Couldn't revoke the pinned fingerprint for box.example:22: read-only file");
}

} // namespace app_model_discovery_test
