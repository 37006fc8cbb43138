/*
 * Runs status sweeps against one scripted server and checks what they send, publish and log. A
 * test sets the reply function, moves the clock with sweepAt and then reads the recorded commands,
 * the recorder's counts, the log and the model's published values. A sweep first samples the
 * panes; when 16 s have passed since the last slower half, and the sample succeeded, a discovery
 * round follows with listings, titles and agent data. Sweep times are therefore chosen against
 * that 16 s limit, and the two halves are told apart by their command text.
 */
#include "../model/ScriptedServer.h"
#include "../model/SessionEntries.h"

#include "support/WaitUntil.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/StaleSnapshots.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_sweep_test {

// The tests read the log through this category, which is also a field of the roster_stale event
// line.
const QString statusPoll = QStringLiteral("status-poll");

class AppModelSweep : public ::testing::Test {
protected:
    // The script goes into the fixture before make() builds the model from it, and the recorder
    // needs the finished model. The server is saved last, with the recorder already in place.
    void SetUp() override {
        scripted.install(fixture);
        model = &fixture.make();
        recorder = std::make_unique<ExtrasRecorder>(*model);
        saveServers(model->savedServersService(), {box});
    }

    // Seconds count from start, not from the previous sweep: sweepAt(8) followed by sweepAt(16)
    // leaves 8 s between the two. The sweep has run to its end when this returns.
    void sweepAt(double seconds) {
        fixture.now = start.addMSecs(qint64(seconds * 1000));
        runTask(model->sessionDiscoveryService().sampleSessionStatuses(box.id));
        ManualSleeper::drain();
    }
    // Only the sample commands fail, and with a closed channel. Connecting still works, so these
    // misses are no rejected logins; other commands get an empty answer.
    void failSamplesFromNowOn() {
        scripted.reply = [](const QString& command) {
            return isSweep(command) ? ScriptedReply::error(SSHError::channelClosed())
                                    : ScriptedReply::text({});
        };
    }

    AppModelFixture fixture;
    ScriptedServer scripted;
    AppModel* model = nullptr;
    // Declared after the fixture and so destroyed before it, since it was built on the model the
    // fixture handed out.
    std::unique_ptr<ExtrasRecorder> recorder;
    const Server box = namedServer(QStringLiteral("Box"));
    // Copied from the fixture's clock, so the fixture must stay declared above it: members are
    // initialised in the order of their declaration.
    const QDateTime start = fixture.now;
};

// The first sweep is for a saved server whose retries are paused, the second for an id that was
// never saved. Both must end without a connection and without a call to the recorder.
TEST_F(AppModelSweep, PausedOrUnknownServersOpenNothing) {
    pelicarte::testing::pauseRetries(model->serverConnectionsService(), box.id);
    sweepAt(0);
    runTask(model->sessionDiscoveryService().sampleSessionStatuses(QUuid::createUuid()));
    EXPECT_EQ(scripted.connects, 0);
    EXPECT_TRUE(recorder->calls.isEmpty());
}

// A sweep that began 119 s ago still holds the server; at 120 s it no longer does.
TEST_F(AppModelSweep, ASweepInFlightHoldsOffOthersFor120Seconds) {
    // A command that matches this predicate is recorded when it is sent, but its answer waits for
    // release().
    scripted.hold = isSweep;
    const auto sweeps = [&] {
        return std::count_if(scripted.commands.cbegin(), scripted.commands.cend(), isSweep);
    };
    // The task starts at the call, not at runTask: its sample command is already recorded when the
    // next line counts it.
    auto first = model->sessionDiscoveryService().sampleSessionStatuses(box.id);
    ASSERT_EQ(sweeps(), 1);
    // This sweep returns at once with nothing sent. Had it waited for the held one, runTask would
    // not come back before release().
    sweepAt(119);
    EXPECT_EQ(sweeps(), 1);
    // Exactly 120 s is already enough for a second sweep to begin. It is kept as a task because
    // its captures cannot go out until the first sweep's answer is released.
    fixture.now = start.addSecs(120);
    auto second = model->sessionDiscoveryService().sampleSessionStatuses(box.id);
    EXPECT_EQ(scripted.connects, 1) << "the two share the server's connection";
    EXPECT_EQ(sweeps(), 1) << "its captures wait for the first sweep's to end";
    scripted.release();
    runTask(std::move(first));
    runTask(std::move(second));
    ManualSleeper::drain();
    EXPECT_EQ(sweeps(), 2);
    EXPECT_EQ(scripted.closes, 1);
    EXPECT_EQ(recorder->count("sampled"), 2);
}

// One success at 0 s is followed by misses at 8, 16, 24 and 32 s. The third miss logs the loss and
// the fourth adds no line; a later success ends the stale state.
TEST_F(AppModelSweep, LostContactIsLoggedOnceAndTheStatusGoesStaleSinceTheLastSuccess) {
    sweepAt(0);
    failSamplesFromNowOn();
    sweepAt(8);
    sweepAt(16);
    // Two misses in a row are still tolerated: nothing is logged and the server counts as live.
    EXPECT_TRUE(logMessages(fixture.log, statusPoll).isEmpty());
    EXPECT_EQ(model->sessionDiscoveryService().serverFreshness(box.id), ServerFreshness::live());

    sweepAt(24);
    sweepAt(32);
    const QStringList lines = logMessages(fixture.log, statusPoll);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Lost contact with Box — 3 status checks missed in a row; on-screen "
                        "status is now a stale snapshot.");
    // The event keeps the count at which the loss was declared, so it says 3 although a fourth
    // miss has followed by now.
    EXPECT_EQ(lines[1], R"(PLT-EVENT|roster_stale|status-poll|{"misses":"3","server":"Box"})");
    // Freshness goes on counting where the log does not: four misses by 32 s. It is stale since
    // the sweep at 0 s, the last that succeeded, not since 24 s, when the loss was noticed.
    EXPECT_EQ(model->sessionDiscoveryService().serverFreshness(box.id),
              ServerFreshness::stale(start, 4));
    EXPECT_EQ(model->staleSnapshots().staleSnapshotSince().get().value(box.id), start);
    // A failed sample is no rejected login.
    EXPECT_FALSE(model->serverConnectionsService().automaticRetriesPaused(box.id));

    // An empty answer is a successful sample. The sweep at 40 s resumes live status and the one at
    // 48 s must not log the return again, hence three lines in all.
    scripted.reply = [](const QString&) { return ScriptedReply::text({}); };
    sweepAt(40);
    sweepAt(48);
    const QStringList after = logMessages(fixture.log, statusPoll);
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[2], "Reconnected to Box — live status resumed.");
    EXPECT_EQ(model->sessionDiscoveryService().serverFreshness(box.id), ServerFreshness::live());
    EXPECT_FALSE(model->staleSnapshots().staleSnapshotSince().get().contains(box.id));
}

// With no success there is no moment to be stale since, so neither the freshness nor the snapshots
// change. The third miss still logs its two lines.
TEST_F(AppModelSweep, AServerThatNeverAnsweredStaysLiveThoughItsLossIsLogged) {
    failSamplesFromNowOn();
    for (int sweep = 0; sweep < 4; ++sweep)
        sweepAt(sweep * 8);
    EXPECT_EQ(logMessages(fixture.log, statusPoll).size(), 2);
    EXPECT_EQ(model->sessionDiscoveryService().serverFreshness(box.id), ServerFreshness::live());
    EXPECT_TRUE(model->staleSnapshots().staleSnapshotSince().get().isEmpty());
}

TEST_F(AppModelSweep, RejectedLoginsReachTheBreakerUntilItPausesTheServer) {
    // The login itself is refused here, unlike the closed channel of failSamplesFromNowOn, so
    // these failures count towards pausing the server.
    scripted.connectFailure =
        std::make_exception_ptr(SSHError::authenticationFailed("Permission denied (publickey)."));
    for (int sweep = 0; sweep < 5; ++sweep)
        sweepAt(sweep * 8);
    // The sweeps at 0, 8 and 16 s each try to connect; after the third rejection the server is
    // paused, and those at 24 and 32 s open nothing.
    EXPECT_EQ(scripted.connects, 3);
    EXPECT_TRUE(model->serverConnectionsService().automaticRetriesPaused(box.id));
}

// Epochs grow by one per sample; the slower half, and with it the host name probe, runs on the
// first sweep and then only 16 s or more after it last ran.
TEST_F(AppModelSweep, TheSlowerHalfRunsAtMostEvery16Seconds) {
    // A filed conversation, whose last turn the slower half reads.
    WorkspaceItem filed = item(box.id, "main");
    filed.claudeConversationId = QStringLiteral("beef-2");
    model->workspaceListService().replaceWorkspaces({workspace("A", {filed})});
    pelicarte::testing::listSessions(model->sessionDirectoryService(),
                                     {{box.id, {listed("main")}}});
    // The slower half runs at 0 s and at 16 s. At 8 s and at 24 s only 8 s have passed since it
    // last ran, so those sweeps merely sample.
    for (const double at : {0.0, 8.0, 16.0, 24.0})
        sweepAt(at);
    EXPECT_EQ(recorder->count("sampled"), 4);
    EXPECT_EQ(model->statusSampling().lastIssuedPaneTailAuthorityEpoch(), 4u);
    EXPECT_EQ(scripted.sent(TmuxCommands::discoveryRound({}, {}, {})), 2);
    EXPECT_EQ(scripted.sent(TmuxCommands::hostnameThenPaneTails({})), 2);
    // The four samples split into two forms: two asked for the host name along with the pane
    // tails, with the slower half, and two asked for the tails alone.
    EXPECT_EQ(scripted.commands.count(TmuxCommands::captureAllPaneTails({})), 2);
    EXPECT_EQ(scripted.commands.count(TmuxCommands::lastHumanTurns({{"beef-2", std::nullopt}})), 2)
        << "the last turns are read with the slower half";
}

// The host name is read with the first slower half that answers it, then not again while the
// server is reached at the same address and every sweep answers; a failed sweep or another
// address has it read again.
TEST_F(AppModelSweep, TheHostNameIsReadOncePerAddressUntilASweepFails) {
    // The reply function captures these two by reference, so changing them between sweeps changes
    // the answers without setting a new reply.
    bool failing = false;
    QString name = QStringLiteral("box-one");
    scripted.reply = [&](const QString& command) {
        if (failing && isSweep(command))
            return ScriptedReply::error(SSHError::channelClosed());
        // The host name comes first and the marker line ends its part. Other commands get an empty
        // answer, which still counts as success.
        return ScriptedReply::text(command == TmuxCommands::hostnameThenPaneTails({})
                                       ? name + QStringLiteral("\n\x1fpelicarte-part 0\n")
                                       : QString());
    };
    const auto probes = [&] { return scripted.sent(TmuxCommands::hostnameThenPaneTails({})); };
    const auto hostname = [&] {
        return model->sessionDirectory().remoteHostnamesByServerId().get().value(box.id);
    };
    sweepAt(0);
    sweepAt(16);
    // The slower half was due at 0, 16 and 32 s, yet only the first of these sweeps asked for the
    // name.
    sweepAt(32);
    EXPECT_EQ(probes(), 1);
    EXPECT_EQ(hostname(), "box-one");

    // The sweep at 40 s comes too early for the slower half and simply fails. The one at 48 s is
    // due, 16 s after 32 s, and asks for the name again because of that failure.
    failing = true;
    sweepAt(40);
    failing = false;
    name = QStringLiteral("box-two");
    sweepAt(48);
    EXPECT_EQ(probes(), 2) << "after a failed sweep";
    EXPECT_EQ(hostname(), "box-two");
    sweepAt(64);
    EXPECT_EQ(probes(), 2);

    // The copy keeps the server's id, so the changed address alone is what calls for another
    // probe. At 80 s the slower half is due again, 16 s after 64 s.
    Server moved = box;
    moved.hostname = QStringLiteral("elsewhere.example");
    saveServers(model->savedServersService(), {moved});
    sweepAt(80);
    EXPECT_EQ(probes(), 3) << "at another address";
}

// A round that lists no sessions is not taken as proof that they are gone, so the old roster
// stays. A listing with sessions replaces it whole: "old" is dropped, not merged with "new".
TEST_F(AppModelSweep, AnEmptyListingKeepsTheRosterAndAFullOneReplacesIt) {
    TmuxSession old;
    old.name = QStringLiteral("old");
    pelicarte::testing::listSessions(model->sessionDirectoryService(), {{box.id, {old}}});
    scripted.reply = [](const QString& command) {
        return ScriptedReply::text(isDiscoveryRound(command) ? discoveryRoundOutput({})
                                                             : QString());
    };
    sweepAt(0);
    EXPECT_EQ(model->sessionDirectory().sessionsByServerId().get().value(box.id),
              QList<TmuxSession>{old});

    scripted.reply = [](const QString& command) {
        return ScriptedReply::text(
            isDiscoveryRound(command) ? discoveryRoundOutput(listingLine("new")) : QString());
    };
    // The listing is part of the slower half, so the second one can arrive no earlier than 16 s.
    sweepAt(16);
    const QList<TmuxSession> roster =
        model->sessionDirectory().sessionsByServerId().get().value(box.id);
    ASSERT_EQ(roster.size(), 1);
    EXPECT_EQ(roster[0].name, "new");
}

// The slower half's reads, which may capture panes, go out once the sample's captures have ended,
// and only after a sample that succeeded: a failed one drops them, and the next due sweep reads.
TEST_F(AppModelSweep, TheSlowerHalfReadsGoOutAfterTheSampleAndCountAfterIt) {
    // Names the session that the next round lists; the value "lost" instead makes the sample fail.
    QString listed = QStringLiteral("first");
    scripted.reply = [&](const QString& command) {
        return isSweep(command) && listed == "lost"
                   ? ScriptedReply::error(SSHError::channelClosed())
               : isDiscoveryRound(command)
                   ? ScriptedReply::text(discoveryRoundOutput(listingLine(listed)))
                   : ScriptedReply::text({});
    };
    const auto rosterNames = [&] {
        QStringList names;
        for (const TmuxSession& session :
             model->sessionDirectory().sessionsByServerId().get().value(box.id))
            names << session.name;
        return names;
    };
    scripted.hold = isSweep;
    auto held = model->sessionDiscoveryService().sampleSessionStatuses(box.id);
    EXPECT_EQ(scripted.sent(TmuxCommands::discoveryRound({}, {}, {})), 0);
    // The separate listing of a server without a roster gets an empty answer from this script, so
    // "first" can only come with the round.
    EXPECT_TRUE(rosterNames().isEmpty());
    EXPECT_FALSE(model->sessionDiscoveryService().sweptServerIds().contains(box.id));
    scripted.release();
    runTask(std::move(held));
    ManualSleeper::drain();
    EXPECT_EQ(rosterNames(), QStringList{"first"});
    EXPECT_TRUE(model->sessionDiscoveryService().sweptServerIds().contains(box.id));

    listed = QStringLiteral("lost");
    sweepAt(16);
    ManualSleeper::drain();
    EXPECT_EQ(scripted.sent(TmuxCommands::discoveryRound({}, {}, {})), 1)
        << "the reads of a failed sample are not sent";
    EXPECT_EQ(rosterNames(), QStringList{"first"});
    listed = QStringLiteral("second");
    // Only 8 s after the failed sweep, but 24 s after the slower half last ran: the dropped reads
    // did not restart the 16 s.
    sweepAt(24);
    EXPECT_EQ(scripted.sent(TmuxCommands::discoveryRound({}, {}, {})), 2);
    EXPECT_EQ(rosterNames(), QStringList{"second"});
}

// A server without a roster is listed beside its first sample, so its rows are there when the
// sample is applied, while the slower half is still out; a server with one is not listed again.
TEST_F(AppModelSweep, AServerWithoutARosterIsListedBesideItsFirstSample) {
    scripted.reply = [](const QString& command) {
        return ScriptedReply::text(isListing(command) ? listingLine("first") : QString());
    };
    // With the round held back, a roster seen now can only have come from the separate listing.
    scripted.hold = isDiscoveryRound;
    auto held = model->sessionDiscoveryService().sampleSessionStatuses(box.id);
    EXPECT_TRUE(waitUntil([&] { return recorder->count(QStringLiteral("sampled")) == 1; }));
    const QList<TmuxSession> roster =
        model->sessionDirectory().sessionsByServerId().get().value(box.id);
    ASSERT_EQ(roster.size(), 1);
    EXPECT_EQ(roster[0].name, "first");
    scripted.release();
    runTask(std::move(held));
    ManualSleeper::drain();

    sweepAt(8);
    EXPECT_EQ(scripted.commands.count(TmuxCommands::listAllSessions), 1);
}

// A server's next slower half sends the pane states of its last read of the agents' files, and
// a pane the server kept keeps its conversation file.
TEST_F(AppModelSweep, TheNextAgentFilesReadSendsTheLastReadsPaneStates) {
    const QString state = QStringLiteral("41.%1.100.codex");
    // A round that carries a state is a different command text from one that carries none, so the
    // replies compare with it exactly. The state itself just has to come back unchanged.
    const QString keeping = TmuxCommands::discoveryRound(state, {}, {});
    scripted.reply = [&](const QString& command) {
        // The first round gets the file's path in full. The round that sends the state back gets
        // "=", which says that the pane is as it was.
        const QString answer =
            QLatin1String(command == keeping ? "=" : "codex|cx-1|/h/.codex/r.jsonl|");
        if (isDiscoveryRound(command) || command == keeping)
            return ScriptedReply::text(discoveryRoundOutput(
                {}, QStringList{"default", "api", answer, state}.join(QChar(0x1f))));
        return ScriptedReply::text({});
    };
    const LiveTitleKey api{box.id, QStringLiteral("api"), std::nullopt};
    for (const double at : {0.0, 16.0}) {
        // Emptied before each sweep, so the path checked below was put there by this sweep; at 16
        // s it has to be recovered from "=" alone.
        model->sessionTitlesService().ingestAgentSessionIds({}, box.id);
        sweepAt(at);
        EXPECT_EQ(model->sessionTitles().codexSessionPathsByTmux().get().value(api),
                  "/h/.codex/r.jsonl")
            << at;
    }
    // The round at 0 s had no earlier state to send, so only the one at 16 s carries it.
    EXPECT_EQ(scripted.sent(keeping), 1);
}

// A server's next slower half sends the states of the panes whose scrollback it read, and a pane
// the server kept keeps its scrollback title.
TEST_F(AppModelSweep, TheNextTitlesReadSendsThePaneStatesOfItsScrollbacks) {
    const QString state = QStringLiteral("41._3.%3.1700000000.120.40.362");
    const QString keeping = TmuxCommands::discoveryRound({}, {}, state);
    scripted.reply = [&](const QString& command) {
        if (!isDiscoveryRound(command) && command != keeping)
            return ScriptedReply::text({});
        const QString answer = QLatin1String(command == keeping ? "=" : "||Alpha");
        // The round answers in parts, and the title rows are the second of six here; the others
        // stay empty.
        return ScriptedReply::text(
            partsOutput({{{}, 0},
                         {QStringList{"default", "old", answer, state}.join(QChar(0x1f)), 0},
                         {{}, 0},
                         {{}, 0},
                         {{}, 0},
                         {{}, 0}}));
    };
    const LiveTitleKey old{box.id, QStringLiteral("old"), std::nullopt};
    for (const double at : {0.0, 16.0}) {
        sweepAt(at);
        EXPECT_EQ(model->sessionTitles().liveSessionTitles().get().value(old), "Alpha") << at;
        // Seen by this sweep, not only kept from the last one.
        EXPECT_EQ(model->sessionTitlesService().restoredSessionTitleSeenAt().value(old),
                  fixture.now)
            << at;
    }
    EXPECT_EQ(scripted.sent(keeping), 1);
}

// The child counts and working directories come with the slower half's one command, which
// sends back the binding states of its last round; a pane the server kept counts as before.
TEST_F(AppModelSweep, TheSlowerHalfPublishesTheChildCountsItsRoundRead) {
    const QString state = QStringLiteral("41.%1.100.claude");
    const QString keeping = TmuxCommands::discoveryRound({}, state, {});
    // The one running child names a1 as its parent, and the binding row ties a1 to session main,
    // which gives main a count of 1. At 16 s the row says "=", so the count holds only if a1 was
    // remembered.
    scripted.reply = [&](const QString& command) {
        if (!isDiscoveryRound(command) && command != keeping)
            return ScriptedReply::text({});
        const QString id = QLatin1String(command == keeping ? "=" : "a1");
        return ScriptedReply::text(discoveryRoundOutput(
            {}, {},
            {{QStringLiteral(R"([{"status":"running","parent_id":"a1"}])"), 0},
             {QStringList{"default", "main", id, state}.join(QChar(0x1f)), 0},
             {QStringList{"default", "main", "/srv/app"}.join(QChar(0x1f)), 0}}));
    };
    const SessionStateKey main{box.id, QStringLiteral("main"), std::nullopt};
    for (const double at : {0.0, 16.0}) {
        // Cleared before each sweep, so equal values afterwards were published by this sweep and
        // not left over from the last.
        pelicarte::testing::SampledValues(model->statusSamplingService()).agentChildCounts({});
        pelicarte::testing::SampledValues(model->statusSamplingService()).workingDirs({});
        sweepAt(at);
        EXPECT_EQ(model->statusSampling().sessionAgentChildCounts().get(),
                  (QHash<SessionStateKey, qint64>{{main, 1}}))
            << at;
        EXPECT_EQ(model->statusSampling().sessionWorkingDirs().get(),
                  (QHash<SessionStateKey, QString>{{main, QStringLiteral("/srv/app")}}))
            << at;
    }
    EXPECT_EQ(scripted.sent(keeping), 1);
    // Every discovery script sent was the round itself: the counts had no command of their own.
    EXPECT_EQ(std::count_if(scripted.commands.cbegin(), scripted.commands.cend(),
                            [&](const QString& command) {
                                return command.startsWith(QLatin1String("echo ")) &&
                                       !isDiscoveryRound(command) && command != keeping;
                            }),
              0);
}

// Only a sweep whose slower half ran tells that it swept the server in full.
TEST_F(AppModelSweep, FullSweepsAreAnnouncedAndTheDeputyDirectoryIsAskedOnce) {
    scripted.reply = [](const QString& command) {
        return ScriptedReply::text(isDiscoveryRound(command) ? discoveryRoundOutput(listingLine(
                                                                   "agent-night-owl", "kcstartup"))
                                                             : QString());
    };
    for (const double at : {0.0, 8.0, 16.0, 32.0})
        sweepAt(at);
    // The slower half ran at 0, 16 and 32 s but not at 8 s. The deputy's session was listed in
    // each of those rounds, yet its directory was read only once.
    EXPECT_EQ(recorder->count("sweptInFull"), 3);
    EXPECT_EQ(scripted.sent(deputyDirectoryRead()), 1);
}

// The token is cancelled while the sample's answer is held, so the answer arrives for a sweep that
// nobody wants: it is neither published nor counted as a miss.
TEST_F(AppModelSweep, ACancelledSweepCountsNothing) {
    scripted.hold = isSweep;
    CancellationToken cancellation;
    auto sweep = model->sessionDiscoveryService().sampleSessionStatuses(
        box.id, AppModelTaskScope().withCancellation(cancellation));
    cancellation.cancel();
    scripted.release();
    runTask(std::move(sweep));
    ManualSleeper::drain();
    EXPECT_EQ(recorder->count("sampled"), 0);
    EXPECT_EQ(recorder->count("sweptInFull"), 0);
    // Three sweeps, because three misses in a row would log a loss: the empty log shows that
    // cancelled sweeps are not counted as misses.
    for (int again = 0; again < 3; ++again) {
        runTask(model->sessionDiscoveryService().sampleSessionStatuses(
            box.id, AppModelTaskScope().withCancellation(cancellation)));
    }
    EXPECT_TRUE(logMessages(fixture.log, statusPoll).isEmpty());
    EXPECT_EQ(scripted.closes, scripted.connects);
}

} // namespace app_model_sweep_test
