/*
 * Drives the live-debug side of an app model against fakes: switching it on, waiting for sign-in,
 * the state snapshot, and proposals to change a saved server. LiveDebugModel joins the fixture, a
 * hand-advanced sleeper and a scripted owner prompt, so a test decides what happens while the
 * prompt is up. A proposal enters a single pending slot and leaves it by approval, denial or the
 * end of its session; results show in the fake session's outcomes, the saved servers and the log.
 * Dependencies are filled in before make(), servers are saved before a proposal can be accepted
 * for them, and drain() lets queued reactions run.
 */
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/account/RecordingSignIn.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ManualSleeper.h"

#include "PelicarteKit/livedebug/LiveDebugSupport.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/servers/ServerConnections.h"

#include "support/model/AppModelFixture.h"
#include "support/model/FakeGatewayCredentials.h"
#include "support/model/FakeLiveDebugSession.h"
#include "support/model/LiveDebugProposals.h"
#include "support/model/SampledValues.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace std::chrono_literals;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::logMessages;
using pelicarte::testing::ManualSleeper;
using pelicarte::testing::namedServer;
using pelicarte::testing::portProposal;
using pelicarte::testing::runTask;
using pelicarte::testing::savedServerList;
using pelicarte::testing::saveServers;

namespace app_model_live_debug_test {

// A model whose owner prompts answer from the test and whose sign-in window only counts.
class LiveDebugModel {
public:
    // The prompt callback captures this and the dependencies hold the address of signInWindows, so
    // the object has to stay where it was built. The model is created later, in make(), which
    // leaves a test room to change other dependencies first.
    LiveDebugModel() {
        fixture.ownerAuthorization = [this](QString reason) -> QCoro::Task<bool> {
            reasons.append(reason);
            // The hook runs before ownerConfirms is read, so whatever it changes has already
            // happened when the approval resumes with the answer.
            if (duringPrompt)
                duringPrompt();
            co_return ownerConfirms;
        };
        fixture.dependencies.signIn = &signInWindows;
        fixture.dependencies.loopSleep = sleeper.sleeping();
    }

    // Draining here lets work queued during construction finish, so a test starts from a settled
    // model.
    AppModel& make() {
        AppModel& model = fixture.make();
        ManualSleeper::drain();
        return model;
    }
    const pelicarte::testing::IsolatedGatewaySession& gateway() const { return fixture.gateway; }
    // The fake session runs with this identifier.
    void runSession(const QString& id) {
        // The id is set before the session turns active, so a reaction to the activation already
        // finds the new id. It has to match the session carried by the proposal:
        // portProposal("p1", ...) carries "session-p1".
        fixture.liveDebug->runningSessionId = id;
        fixture.liveDebug->setActive(true);
        ManualSleeper::drain();
    }
    // Returns the fake's own list, in the order the outcomes were sent, so an index in a test
    // counts every outcome since the fixture was built.
    QList<LiveDebugMutationOutcome>& outcomes() { return fixture.liveDebug->outcomes; }

    AppModelFixture fixture;
    // Initialised from fixture.now, so fixture must stay declared above it.
    ManualSleeper sleeper{fixture.now};
    // Collects the text of each prompt shown; an empty list proves that the owner was not asked.
    QStringList reasons;
    bool ownerConfirms = true;
    // Runs inside the prompt, between the request and the answer. Left empty, the prompt answers
    // straight away.
    std::function<void()> duringPrompt;
    pelicarte::testing::RecordingSignIn signInWindows;
};

Server serverWith(const QString& name, ServerAuthMethod method) {
    Server server = namedServer(name);
    server.authMethod = std::move(method);
    return server;
}

TEST(AppModelLiveDebug, TheSnapshotNamesEachLoginKindAndEverySampledSession) {
    LiveDebugModel test;
    AppModel& model = test.make();
    const Server config = serverWith("Config", ServerAuthMethod::systemSSHConfig("work"));
    const QList<Server> servers{
        config, serverWith("Device", ServerAuthMethod::deviceKey("account-device")),
        serverWith("Imported", ServerAuthMethod::importedKey("account-imported")),
        serverWith("Password", ServerAuthMethod::password("account-password"))};
    saveServers(model.savedServersService(), servers);
    const SessionStateKey known{config.id, QStringLiteral("build"), QStringLiteral("default")};
    // This id belongs to no saved server, so the row cannot be given a server name and falls back
    // to "(unknown server)".
    const SessionStateKey orphan{QUuid::createUuid(), QStringLiteral("gone"), std::nullopt};
    pelicarte::testing::SampledValues(model.statusSamplingService())
        .states(
            {{known, AwaitingState::agentAwaitingDecision}, {orphan, AwaitingState::agentBusy}});
    // Only the known session gets a directory and a subagent count. The orphan therefore shows
    // what a row holds when nothing was sampled: no directory and a count of 0.
    pelicarte::testing::SampledValues(model.statusSamplingService())
        .workingDirs({{known, QStringLiteral("/srv/app")}});
    pelicarte::testing::SampledValues(model.statusSamplingService()).runningSubagents({{known, 3}});

    const AppStateSnapshot snapshot = model.liveDebugSupport().liveDebugSnapshot();
    QStringList labels;
    for (const DiagnosticsServerSummary& summary : snapshot.servers)
        labels.append(summary.authMethodLabel);
    EXPECT_EQ(labels, (QStringList{"SSH config (work)", "device key", "imported key", "password"}));
    // The key and password entries above carry account names starting with "account-". The labels
    // tell the kinds apart without them, and the bundle text must not contain them either.
    EXPECT_FALSE(snapshot.diagnosticsBundleText.contains(QLatin1String("account-")));
    EXPECT_EQ(snapshot.platform, "linux");
    EXPECT_EQ(snapshot.connectionState, "idle");
    EXPECT_EQ(snapshot.deviceKeyFingerprint, std::nullopt) << "no device key line";
    EXPECT_EQ(snapshot.uptimeSeconds, 0) << "live debug never started";

    ASSERT_EQ(snapshot.sessions.size(), 2);
    // Rows are matched by session name because the test makes no promise about their order; the
    // size check above ensures that there are exactly two.
    for (const AppStateSnapshot::SessionStateRow& row : snapshot.sessions) {
        if (row.sessionName == u"build")
            EXPECT_EQ(row, (AppStateSnapshot::SessionStateRow{
                               "Config", "build", "agentAwaitingDecision", "/srv/app", 3}));
        else
            EXPECT_EQ(row, (AppStateSnapshot::SessionStateRow{"(unknown server)", "gone",
                                                              "agentBusy", std::nullopt, 0}));
    }
}

TEST(AppModelLiveDebug, UptimeCountsWholeSecondsFromTheStartAndNeverGoesBelowZero) {
    LiveDebugModel test;
    AppModel& model = test.make();
    // Signing in supplies the cookie that the start needs; without one, startLiveDebug answers
    // notSignedIn.
    test.gateway().signIn();
    const QDateTime started = test.fixture.now;

    EXPECT_EQ(runTask(model.liveDebugSupport().startLiveDebug()),
              LiveDebugSupport::LiveDebugStartOutcome::started);
    EXPECT_EQ(test.fixture.liveDebug->starts, QStringList{"cookie"});
    EXPECT_EQ(test.reasons, QStringList{"Turn on Live Debug so Norvanta support can read this "
                                        "app's status and logs."});
    // 90,700 ms is 90.7 s, and the expected 90 shows that the fraction is dropped rather than
    // rounded up to 91.
    test.fixture.now = started.addMSecs(90'700);
    EXPECT_EQ(model.liveDebugSupport().liveDebugSnapshot().uptimeSeconds, 90);
    // With the clock 30 s before the start, the plain difference would be -30; the snapshot
    // reports 0 instead.
    test.fixture.now = started.addSecs(-30);
    EXPECT_EQ(model.liveDebugSupport().liveDebugSnapshot().uptimeSeconds, 0) << "clock set back";
}

TEST(AppModelLiveDebug, StartingAsksForTheCookieAndTheOwner) {
    LiveDebugModel test;
    AppModel& model = test.make();
    test.gateway().signIn();
    // Keeps the gateway key but drops the identity cookie, which shows that the key alone is not
    // enough to start. The owner would have confirmed at this point, so the refusal comes from the
    // missing cookie.
    test.gateway()->startFreshSignInAfterExpiredSession();
    EXPECT_EQ(runTask(model.liveDebugSupport().startLiveDebug()),
              LiveDebugSupport::LiveDebugStartOutcome::notSignedIn)
        << "a key but no identity cookie";
    test.gateway().signIn();
    test.ownerConfirms = false;
    EXPECT_EQ(runTask(model.liveDebugSupport().startLiveDebug()),
              LiveDebugSupport::LiveDebugStartOutcome::notAuthorized);
    // Neither refused attempt reached the session or recorded a start time, and startLiveDebug did
    // not open a sign-in window by itself. Opening one belongs to liveDebugEnsureSignedIn.
    EXPECT_TRUE(test.fixture.liveDebug->starts.isEmpty());
    EXPECT_FALSE(model.liveDebugSupport().liveDebugStartedAt());
    EXPECT_EQ(test.signInWindows.shows, 0);
}

// Root's locked password could never pass the prompt, and root can read what the prompt guards
// anyway: starting and approving go ahead without asking, and the log says so each time.
TEST(AppModelLiveDebug, RunningAsRootStartsAndApprovesWithoutAskingAndSaysSo) {
    LiveDebugModel test;
    test.fixture.dependencies.effectiveUserId = 0;
    // A prompt would be refused, so the start and the approval can only succeed if no prompt is
    // involved.
    test.ownerConfirms = false;
    AppModel& model = test.make();
    test.gateway().signIn();
    EXPECT_EQ(runTask(model.liveDebugSupport().startLiveDebug()),
              LiveDebugSupport::LiveDebugStartOutcome::started);

    const Server server = namedServer("Alpha");
    saveServers(model.savedServersService(), {server});
    test.runSession(QStringLiteral("session-p1"));
    model.liveDebugSupport().handleLiveDebugProposal(portProposal("p1", server.id, 2222));
    // Copied before the approval, because a finished approval empties the pending slot that holds
    // the plan.
    const QString summary = model.liveDebugSupport().pendingLiveDebugMutation().get()->plan.summary;
    runTask(model.liveDebugSupport().approvePendingLiveDebugMutation());
    EXPECT_EQ(savedServerList(model.savedServers()).at(0).port, 2222);
    EXPECT_TRUE(test.reasons.isEmpty()) << "no prompt";
    const QString why = QStringLiteral(
        " without asking: Pelicarte runs as root, which can read every stored secret anyway");
    EXPECT_EQ(logMessages(test.fixture.log, QStringLiteral("owner-auth")),
              QStringList({QStringLiteral("Starting Live Debug") + why,
                           QStringLiteral("Approving the support change \"") + summary +
                               QStringLiteral("\"") + why}));
}

TEST(AppModelLiveDebug, TheSignInGateAnswersWithinAPollOfTheKeyArriving) {
    LiveDebugModel test;
    AppModel& model = test.make();
    test.gateway().signIn();
    EXPECT_TRUE(runTask(model.liveDebugSupport().liveDebugEnsureSignedIn()));
    EXPECT_EQ(test.signInWindows.shows, 0) << "signed in already: no window";

    test.gateway().signOut();
    // Three states matter: empty while the gate is still waiting, then true or false.
    // EXPECT_FALSE(answer) tests for the empty state, not for a false inside it.
    std::optional<bool> answer;
    double answeredAfter = -1;
    const double start = test.sleeper.elapsed();
    // The captured references live in the lambda object, not in the coroutine frame, so the lambda
    // needs a name and must outlive the task. Calling a temporary lambda here would leave the
    // resumed coroutine with dangling captures.
    auto wait = [&]() -> QCoro::Task<void> {
        answer = co_await model.liveDebugSupport().liveDebugEnsureSignedIn();
        answeredAfter = test.sleeper.elapsed() - start;
    };
    // The task runs at once up to its first wait, which is why the window count can be checked on
    // the next line. Keeping the task in a variable keeps the waiting coroutine owned until the
    // test ends.
    auto task = wait();
    EXPECT_EQ(test.signInWindows.shows, 1);
    test.sleeper.advance(10s);
    EXPECT_FALSE(answer);
    test.gateway().signIn();
    // The key arrives at 10.0 s on the sleeper's clock and one more 250 ms step must be enough to
    // notice it. The answer therefore has to fall between 10.0 and 10.25 s.
    test.sleeper.advance(250ms);
    ASSERT_EQ(answer, true);
    EXPECT_GE(answeredAfter, 10.0);
    EXPECT_LE(answeredAfter, 10.25);
}

TEST(AppModelLiveDebug, TheSignInGateGivesUpAfterTwoMinutes) {
    LiveDebugModel test;
    AppModel& model = test.make();
    std::optional<bool> answer;
    auto wait = [&]() -> QCoro::Task<void> {
        answer = co_await model.liveDebugSupport().liveDebugEnsureSignedIn();
    };
    auto task = wait();
    // Nobody signs in here. At 119 s the gate must still be waiting, and at 119 + 2 = 121 s it
    // must have answered false, which brackets the two-minute limit without depending on the exact
    // poll that crosses it.
    test.sleeper.advance(119s);
    EXPECT_FALSE(answer);
    test.sleeper.advance(2s);
    EXPECT_EQ(answer, false);
}

TEST(AppModelLiveDebug, OneProposalWaitsAndTheRestAreAnsweredAtOnce) {
    LiveDebugModel test;
    AppModel& model = test.make();
    const Server server = namedServer("Alpha");
    saveServers(model.savedServersService(), {server});

    model.liveDebugSupport().handleLiveDebugProposal(portProposal("p1", server.id, 2222));
    const auto& pending = model.liveDebugSupport().pendingLiveDebugMutation().get();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->id, "p1");
    EXPECT_EQ(pending->session, "session-p1");
    EXPECT_EQ(pending->plan.newPort, 2222);
    EXPECT_TRUE(test.outcomes().isEmpty()) << "nothing is sent before the user decides";

    // The slot is taken by p1, so p2 is answered busy under its own id and session, and p1 stays
    // untouched.
    model.liveDebugSupport().handleLiveDebugProposal(portProposal("p2", server.id, 2200));
    ASSERT_EQ(test.outcomes().size(), 1);
    const LiveDebugMutationOutcome& busy = test.outcomes().at(0);
    EXPECT_EQ(busy.type, "mutation_outcome");
    EXPECT_EQ(busy.v, 1);
    EXPECT_EQ(busy.state, LiveDebugMutationState::busy);
    EXPECT_EQ(busy.detail, "another change is already awaiting approval");
    EXPECT_EQ(busy.id, "p2");
    EXPECT_EQ(busy.session, "session-p2");
    EXPECT_EQ(model.liveDebugSupport().pendingLiveDebugMutation().get()->id, "p1");

    // Denying p1 frees the slot and sends the second outcome. The next proposal names a server
    // that was not saved, so it is answered invalid as the third outcome, at index 2, and does not
    // take the slot.
    model.liveDebugSupport().denyPendingLiveDebugMutation();
    model.liveDebugSupport().handleLiveDebugProposal(portProposal("p3", QUuid::createUuid(), 2222));
    ASSERT_EQ(test.outcomes().size(), 3);
    EXPECT_EQ(test.outcomes().at(2).state, LiveDebugMutationState::invalid);
    EXPECT_EQ(test.outcomes().at(2).id, "p3");
    EXPECT_FALSE(model.liveDebugSupport().pendingLiveDebugMutation().get());
}

TEST(AppModelLiveDebug, ApprovalAppliesOnlyWhatStillWaitsOnceTheOwnerConfirms) {
    LiveDebugModel test;
    AppModel& model = test.make();
    const Server server = namedServer("Alpha");
    saveServers(model.savedServersService(), {server});
    // Refers to the observable holder rather than its value, so each later pending.get() reads the
    // current state of the slot.
    const auto& pending = model.liveDebugSupport().pendingLiveDebugMutation();

    // The owner cancels: nothing is sent and the proposal keeps waiting.
    model.liveDebugSupport().handleLiveDebugProposal(portProposal("p1", server.id, 2222));
    test.ownerConfirms = false;
    runTask(model.liveDebugSupport().approvePendingLiveDebugMutation());
    // The owner is shown the plan's description, whereas the log and the denial use its shorter
    // summary.
    EXPECT_EQ(test.reasons, QStringList{pending.get()->plan.description});
    EXPECT_TRUE(test.outcomes().isEmpty());
    EXPECT_TRUE(pending.get());

    // The session ends while the prompt is up: nothing is applied or sent.
    test.ownerConfirms = true;
    // A session has to be active first, so that switching it off inside the prompt is a real
    // change for the model to react to.
    test.fixture.liveDebug->setActive(true);
    ManualSleeper::drain();
    test.duringPrompt = [&] {
        test.fixture.liveDebug->setActive(false);
        // Draining inside the prompt lets the model handle the end of the session before the
        // owner's yes arrives, so the approval resumes with nothing left to apply.
        ManualSleeper::drain();
    };
    runTask(model.liveDebugSupport().approvePendingLiveDebugMutation());
    EXPECT_TRUE(test.outcomes().isEmpty());
    EXPECT_EQ(savedServerList(model.savedServers()).at(0).port, 22);
    // Without this reset the next approval would end its session too.
    test.duringPrompt = nullptr;

    // Confirmed: applied, reported with before and after, logged, cleared.
    test.runSession(QStringLiteral("session-p2"));
    // Accepted only because the end of the session emptied the slot; had p1 still been waiting, p2
    // would have been answered busy.
    model.liveDebugSupport().handleLiveDebugProposal(portProposal("p2", server.id, 2222));
    runTask(model.liveDebugSupport().approvePendingLiveDebugMutation());
    EXPECT_EQ(savedServerList(model.savedServers()).at(0).port, 2222);
    // The line above reads the model's list; this one reads back from the store, so the change
    // must have reached both.
    EXPECT_EQ(test.fixture.servers->loadAll().value(0).port, 2222) << "saved";
    ASSERT_EQ(test.outcomes().size(), 1);
    EXPECT_EQ(test.outcomes().at(0).state, LiveDebugMutationState::applied);
    EXPECT_EQ(test.outcomes().at(0).id, "p2");
    EXPECT_TRUE(test.outcomes().at(0).before && test.outcomes().at(0).after);
    EXPECT_FALSE(pending.get());
    // One message in total: the cancelled prompt and the ended session logged nothing under this
    // name.
    EXPECT_EQ(logMessages(test.fixture.log, QStringLiteral("live-debug")).size(), 1);

    // The server is deleted while the proposal waits.
    test.fixture.liveDebug->runningSessionId = QStringLiteral("session-p3");
    model.liveDebugSupport().handleLiveDebugProposal(portProposal("p3", server.id, 2022));
    // The server existed when p3 was accepted, so the approval has to look it up again. A server
    // missing at that later point gives expired, not the invalid that a proposal gets on arrival.
    model.savedServersService().deleteServer(server.id);
    runTask(model.liveDebugSupport().approvePendingLiveDebugMutation());
    ASSERT_EQ(test.outcomes().size(), 2);
    EXPECT_EQ(test.outcomes().at(1).state, LiveDebugMutationState::expired);
    EXPECT_EQ(test.outcomes().at(1).detail, "the server no longer exists");
    EXPECT_FALSE(pending.get());
}

// A confirmed default-server change makes that server the default and keeps the others as saved.
TEST(AppModelLiveDebug, ApprovingADefaultServerChangeMakesItTheDefault) {
    LiveDebugModel test;
    AppModel& model = test.make();
    Server first = namedServer("Alpha");
    first.isDefault = true;
    const Server second = namedServer("Beta");
    saveServers(model.savedServersService(), {first, second});
    test.runSession(QStringLiteral("session-d1"));
    // portProposal builds a port change, so the 0 is only a filler: the kind is replaced by name
    // and the value removed below, since a default-server change carries no number.
    LiveDebugMutationProposal proposal = portProposal("d1", second.id, 0);
    proposal.kind = liveDebugMutationKindNames.name(LiveDebugMutationKind::setDefaultServer);
    proposal.intValue.reset();
    model.liveDebugSupport().handleLiveDebugProposal(proposal);
    runTask(model.liveDebugSupport().approvePendingLiveDebugMutation());
    const QList<Server> saved = savedServerList(model.savedServers());
    ASSERT_EQ(saved.size(), 2);
    // The flag must move, not spread: Alpha loses it as Beta gains it, while the order and Alpha's
    // port stay as saved.
    EXPECT_FALSE(saved.at(0).isDefault);
    EXPECT_TRUE(saved.at(1).isDefault);
    EXPECT_EQ(saved.at(0).port, first.port);
    ASSERT_EQ(test.outcomes().size(), 1);
    EXPECT_EQ(test.outcomes().at(0).state, LiveDebugMutationState::applied);
}

// An approval lands only on what the user saw, in the session it was proposed in.
TEST(AppModelLiveDebug, ApprovalAppliesNothingOnceTheSessionOrTheSettingMovedOn) {
    LiveDebugModel test;
    AppModel& model = test.make();
    Server server = namedServer("Alpha");
    saveServers(model.savedServersService(), {server});
    // Opens a session matching the proposal, lets the proposal take the slot, then runs the given
    // change while the prompt is up and the owner is about to say yes. Each case thus differs only
    // in what moved on during the prompt.
    const auto approveWhile = [&](const char* id, std::function<void()> change) {
        test.runSession(QStringLiteral("session-") + QLatin1String(id));
        model.liveDebugSupport().handleLiveDebugProposal(
            portProposal(QLatin1String(id), server.id, 2222));
        test.duringPrompt = std::move(change);
        runTask(model.liveDebugSupport().approvePendingLiveDebugMutation());
        test.duringPrompt = nullptr;
    };

    // The session ends in the very turn the prompt returns, before the model clears the change.
    approveWhile("p1", [&] { test.fixture.liveDebug->setActive(false); });
    EXPECT_TRUE(test.outcomes().isEmpty());
    EXPECT_EQ(savedServerList(model.savedServers()).at(0).port, 22);
    // Lets the model handle the ended session now, so that its reaction does not spill into the
    // next case.
    ManualSleeper::drain();

    // Another session started meanwhile.
    approveWhile("p2", [&] { test.fixture.liveDebug->runningSessionId = QStringLiteral("next"); });
    EXPECT_TRUE(test.outcomes().isEmpty());
    EXPECT_EQ(savedServerList(model.savedServers()).at(0).port, 22);
    test.fixture.liveDebug->setActive(false);
    ManualSleeper::drain();

    // The user edited the port while the sheet was open: the edit stays.
    approveWhile("p3", [&] {
        // The port goes from 22 to 2200 while the proposal wants 2222. Three different numbers
        // make it clear which write won: 2200 has to remain.
        Server edited = savedServerList(model.savedServers()).at(0);
        edited.port = 2200;
        model.savedServersService().updateServer(edited);
    });
    EXPECT_EQ(savedServerList(model.savedServers()).at(0).port, 2200);
    // The first two cases sent nothing because their session was gone. Here it is still running,
    // so the refusal is reported, and this is the only outcome.
    ASSERT_EQ(test.outcomes().size(), 1);
    EXPECT_EQ(test.outcomes().at(0).state, LiveDebugMutationState::expired);
    EXPECT_EQ(test.outcomes().at(0).detail, "the setting changed since it was proposed");
    EXPECT_EQ(test.outcomes().at(0).id, "p3");
    EXPECT_FALSE(model.liveDebugSupport().pendingLiveDebugMutation().get());
    EXPECT_TRUE(logMessages(test.fixture.log, QStringLiteral("live-debug")).isEmpty());
}

TEST(AppModelLiveDebug, TheStoredIdentityCookieStandsInForAnAbsentOne) {
    LiveDebugModel test;
    AppModel& model = test.make();
    test.gateway().signIn();
    test.gateway()->startFreshSignInAfterExpiredSession();
    // The stored cookie is removed some time after the call above, so the test waits up to 5
    // seconds for that. Writing the replacement earlier could let the late removal erase it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !test.gateway().credentials().sessionCookie; }, 5000));
    test.gateway().credentials().sessionCookie = QStringLiteral("stored-cookie");
    EXPECT_EQ(runTask(model.liveDebugSupport().startLiveDebug()),
              LiveDebugSupport::LiveDebugStartOutcome::started);
    // The value passed to the session proves that the start fell back to the store, since the
    // fresh sign-in left no identity cookie to use.
    EXPECT_EQ(test.fixture.liveDebug->starts, QStringList{"stored-cookie"});
}

TEST(AppModelLiveDebug, DecliningReportsDeniedWithTheSummary) {
    LiveDebugModel test;
    AppModel& model = test.make();
    const Server server = namedServer("Alpha");
    saveServers(model.savedServersService(), {server});
    // Denying with an empty slot must do nothing, so a stray call sends no outcome.
    model.liveDebugSupport().denyPendingLiveDebugMutation();
    EXPECT_TRUE(test.outcomes().isEmpty()) << "nothing waits";

    model.liveDebugSupport().handleLiveDebugProposal(portProposal("p1", server.id, 2222));
    // Taken as a copy, because the denial clears the slot and the text is compared afterwards with
    // both the outcome and the log.
    const QString summary = model.liveDebugSupport().pendingLiveDebugMutation().get()->plan.summary;
    model.liveDebugSupport().denyPendingLiveDebugMutation();
    ASSERT_EQ(test.outcomes().size(), 1);
    EXPECT_EQ(test.outcomes().at(0).state, LiveDebugMutationState::denied);
    EXPECT_EQ(test.outcomes().at(0).detail, summary);
    EXPECT_EQ(logMessages(test.fixture.log, QStringLiteral("live-debug")),
              QStringList{QStringLiteral("declined support change: ") + summary});
    EXPECT_FALSE(model.liveDebugSupport().pendingLiveDebugMutation().get());
    EXPECT_EQ(savedServerList(model.savedServers()).at(0).port, 22);
}

} // namespace app_model_live_debug_test
