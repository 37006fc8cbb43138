/*
 * Feeds sampled terminal rows through a model's status sampling and checks what comes out: states,
 * agent kinds, change notices, rate limits, titles, reply authorities and pruning. The model tests
 * build rows from recorded screens and hand them to publish(), which applies them under a new
 * epoch and runs the posted events, so that published values, recorded calls and printed lines can
 * be read straight after. The classification tests need no model: they call the static classifiers
 * and pass the earlier readings, agents seen and dead counts by hand. Rows and lookups share one
 * server id, so name and socket tell sessions apart. Where a test swaps a store, it does so in the
 * fixture before the model is made.
 */
#include "../model/PublicationRecorder.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/resume/AccountResume.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/steering/SteeringTriggers.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/viewing/SessionViewing.h"
#include "PelicarteKit/windows/SessionWindows.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/model/PerSessionSteeringConfig.h"
#include "PelicarteCore/status/SessionStatus.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"
#include "support/model/StandaloneSummaries.h"
#include "support/model/ToldConversations.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <utility>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_pane_samples_test {

// The debug switch is read once per process: on for this whole binary, before any test runs,
// so the lines can be checked (other tests only print more).
const bool debugLinesOn = qputenv("PELICARTE_DEBUG_STATUS", "1");

// The sweeps are applied for this same id that keyOf() puts in its keys. With two different ids
// the lookups would find nothing, and the checks for an absent state would pass for the wrong
// reason.
const QUuid server = QUuid::fromString(QStringLiteral("12345678-9ABC-DEF0-1234-56789ABCDEF0"));

// Leaving out the command means a pane running claude, while passing std::nullopt means that the
// command is not known, so the two are not interchangeable. Liveness, alternate screen, process
// tree and pane title stay at the defaults of PaneTail, and tests that need them set them
// afterwards.
PaneTail row(const QString& session, const QString& tail,
             std::optional<QString> command = QStringLiteral("claude"),
             std::optional<QString> socket = std::nullopt) {
    PaneTail pane;
    pane.sessionName = session;
    pane.socketName = std::move(socket);
    pane.tail = tail;
    pane.currentCommand = std::move(command);
    return pane;
}

// The fixture is named without its extension, as in "claude-busy". No socket can be given here; a
// test that needs one sets socketName on the row it gets back.
PaneTail screen(const QString& session, const QString& fixture,
                std::optional<QString> command = QStringLiteral("claude")) {
    return row(session, agentScreen(fixture), std::move(command));
}

// The socket is part of the key: "Do Something For Me" on "kc" and the same name on "work" are two
// sessions with separate states, marks and resume counts.
SessionStateKey keyOf(const QString& session, std::optional<QString> socket = std::nullopt) {
    return {server, session, std::move(socket)};
}

// Every screen the classifier knows, by fixture name.
QStringList statusScreens() {
    QStringList names;
    // The filter and the chop belong together: "claude-busy.ansi" loses its last five characters
    // and becomes "claude-busy", the form agentScreen() is given. A directory that is not there
    // gives an empty list, not an error, so a loop over the result would then check nothing; one
    // of the tests below guards against that by asserting the size.
    for (const QString& file :
         QDir(QStringLiteral(QT_TESTCASE_SOURCEDIR "/PelicarteCore/status/fixtures"))
             .entryList({QStringLiteral("*.ansi")}))
        names.append(file.chopped(5));
    return names;
}

// Looks the key up with constFind() because value() would give a default state for a missing key,
// and the tests must tell "no state" from a real one. It sees sessions without a socket, as it
// builds the key from the name alone.
std::optional<AwaitingState> stateOf(const AppModel& model, const QString& session) {
    const auto found = model.statusSampling().sessionStates().get().constFind(keyOf(session));
    return found == model.statusSampling().sessionStates().get().cend() ? std::nullopt
                                                                        : std::optional(*found);
}

// Just the name is filled in, which is enough for the roster. The test of states guessed from the
// listing adds the command and the time of last activity itself.
TmuxSession listed(const QString& name) {
    TmuxSession session;
    session.name = name;
    return session;
}

// Googletest builds a new object for each test, so models, stores and recorded calls do not carry
// over from one test to the next. Environment and shared singletons such as the event bus do last
// for the whole process.
class PaneSamples : public ::testing::Test {
protected:
    // Call this after any change to fixture.dependencies, as the tests with counting stores do,
    // because the fixture is handed over here to build the model.
    AppModel& make() { return PublicationRecorder::make(fixture, recorder); }
    // Publishes as the sampler does, lets what waits for the next turn land, and returns what it
    // printed.
    std::string publish(AppModel& model, const QList<PaneTail>& rows) {
        ::testing::internal::CaptureStdout();
        // A new epoch is issued for each call, so the first publish on a model runs under epoch 1
        // and the second under 2. The authority test counts on those numbers, so an extra publish
        // before its checks would shift them.
        runTask(model.statusSamplingService().applyPaneTailsDetached(
            rows, server, model.statusSamplingService().issuePaneTailAuthorityEpoch()));
        // Work put off to the next turn is delivered here, before the capture ends, so its output
        // is part of the returned text and callers can check saves and notices at once. This runs
        // events already posted; it does not wait for timers.
        QCoreApplication::sendPostedEvents();
        return ::testing::internal::GetCapturedStdout();
    }

    AppModelFixture fixture;
    const std::shared_ptr<PublicationRecorder> recorder = std::make_shared<PublicationRecorder>();
};

// One session is taken through the steps in order, so each state is published over the one before
// it rather than into an empty model. That makes this a test of the moves between states as well
// as of the single screens.
TEST_F(PaneSamples, AgentScreensMoveThePublishedState) {
    ASSERT_TRUE(debugLinesOn);
    AppModel& model = make();
    for (const auto& [fixtureName, expected] : claudeScreenSteps) {
        // A pane whose command is still claude would contradict a shell the agent has left behind,
        // so that step is sampled with no command.
        const std::optional<QString> command =
            expected == AwaitingState::shellAfterAgent ? std::nullopt : std::optional("claude");
        publish(model, {screen("work", fixtureName, command)});
        EXPECT_EQ(stateOf(model, "work"), expected) << fixtureName;
    }
    EXPECT_EQ(model.statusSampling().sessionAgentKinds().get().value(keyOf("work")),
              AgentKind::claude);
    // The whole list is compared, so a summary asked for in any other state, asked for twice or
    // asked for in another order fails the test.
    EXPECT_EQ(recorder->callsTo("summary:"),
              (QStringList{"summary:work:agentAwaitingDecision", "summary:work:agentReady",
                           "summary:work:agentReadyUserTyping"}));
    EXPECT_EQ(recorder->callsTo("sample:").size(), 5);
    EXPECT_FALSE(recorder->callsTo("activity:").isEmpty());
}

using Facet = StatusSampling::SampleFacet;
using Changes = StatusSampling::SampleChanges::Changes;

// The sampling's keyed changes, turn by turn.
class SeenChanges {
public:
    // The callback holds this, so the object has to stay where it is while subscribed. The QObject
    // member sees to that by making the class impossible to copy or move.
    explicit SeenChanges(const StatusSamplingReading& sampling) {
        sampling.sampleChanges().subscribe(
            &m_context, [this](const Changes& changes) { m_turns.append(changes); });
    }
    // The turns delivered since the last take, once the loop has run.
    QList<Changes> take() {
        // Notices are posted for the next turn, so the loop has to run before the list is read.
        QCoreApplication::processEvents();
        // Emptying the list while returning it makes each take cover only what came since the last
        // one. The outer list has one entry for each delivery, so its size shows whether changes
        // were joined into one notice.
        return std::exchange(m_turns, {});
    }

private:
    QObject m_context;
    QList<Changes> m_turns;
};

TEST_F(PaneSamples, ASweepNotesEachSessionItChangedOnceWithWhatChanged) {
    AppModel& model = make();
    SeenChanges seen(model.statusSampling());
    const PaneTail busyA = screen("a", "claude-busy");
    const PaneTail busyB = screen("b", "claude-busy");
    // The first sample sets the state, the agent kind and the tail of both, and shows their
    // agents.
    publish(model, {busyA, busyB});
    // Nothing was known of either session, so all five facets count as changed. Later samples of
    // the same agent can leave out the kind and the two "seen" facets, as the last step of this
    // test shows.
    const auto first =
        Facet::state | Facet::agentKind | Facet::screenTail | Facet::screenSeen | Facet::agentSeen;
    // The outer list holds a single turn with two keys: both sessions of the sweep share one
    // notice.
    EXPECT_EQ(seen.take(), (QList<Changes>{{{keyOf("a"), first}, {keyOf("b"), first}}}));

    publish(model, {busyA, busyB});
    EXPECT_TRUE(seen.take().isEmpty()) << "an unchanged sample noted a change";

    publish(model, {screen("a", "claude-ready-after-turn"), busyB});
    // Session b was sent again unchanged and is not mentioned. For a, going from busy to ready
    // moves the state and the tail, but it is still the same agent on a screen already seen, so
    // the other three facets are missing.
    EXPECT_EQ(seen.take(), (QList<Changes>{{{keyOf("a"), Facet::state | Facet::screenTail}}}));
    EXPECT_EQ(stateOf(model, "a"), AwaitingState::agentReady);
}

// Writes outside a sweep come the next turn, once per session with all they changed, when the
// values have landed.
TEST_F(PaneSamples, WritesOfOneTurnComeAsOneNoticePerSessionWithEveryFacet) {
    AppModel& model = make();
    StatusSampling& sampling = model.statusSamplingService();
    QObject reader;
    std::optional<AwaitingState> read;
    QList<Changes> turns;
    sampling.sampleChanges().subscribe(&reader, [&](const Changes& changes) {
        turns.append(changes);
        // The state is read inside the callback, not after it, to show that the new value is
        // already published when the notice arrives. A notice sent ahead of the write would leave
        // this without the expected state.
        read = stateOf(model, "b");
    });
    // The first two writes concern b and have to be joined into one entry with both facets; the
    // third concerns c and gets its own entry in the same turn.
    sampling.setSessionState(keyOf("b"), AwaitingState::agentAwaitingDecision);
    sampling.setHidingToolActivity(keyOf("b"), true);
    sampling.publishWorkingDirs(server, {{keyOf("c"), QStringLiteral("/srv")}});
    EXPECT_TRUE(turns.isEmpty()) << "a write was noted before the turn ended";

    QCoreApplication::processEvents();
    EXPECT_EQ(turns, (QList<Changes>{{{keyOf("b"), Facet::state | Facet::toolActivity},
                                      {keyOf("c"), Facet::workingDir}}}));
    EXPECT_EQ(read, AwaitingState::agentAwaitingDecision);

    // These repeat the values already published, so no notice may follow and the number of turns
    // stays at one.
    sampling.setSessionState(keyOf("b"), AwaitingState::agentAwaitingDecision);
    sampling.publishWorkingDirs(server, {{keyOf("c"), QStringLiteral("/srv")}});
    QCoreApplication::processEvents();
    EXPECT_EQ(turns.size(), 1) << "a write of what was published noted a change";
}

// Writing row by row copied every published value once per row.
TEST_F(PaneSamples, ASweepWritesEachPublishedValueOnceHoweverManyRowsItChanges) {
    AppModel& model = make();
    StatusSampling& sampling = model.statusSamplingService();
    QList<PaneTail> busy;
    QList<PaneTail> ready;
    for (int i = 0; i < 100; ++i) {
        busy.append(screen(QStringLiteral("s%1").arg(i), "claude-busy"));
        ready.append(screen(QStringLiteral("s%1").arg(i), "claude-ready-after-turn"));
    }
    int stateWrites = 0;
    int kindWrites = 0;
    // The notifier fires once per write of the whole published hash, so counting it measures
    // writes and not changed rows. A sweep that wrote row by row would reach 100 here instead of
    // 1.
    QObject::connect(&sampling.sessionStates(), &PublishedNotifier::aboutToChange,
                     [&] { ++stateWrites; });
    QObject::connect(&sampling.sessionAgentKinds(), &PublishedNotifier::aboutToChange,
                     [&] { ++kindWrites; });
    QObject context;
    QHash<SessionStateKey, AwaitingState> delivered;
    // Keeps the last hash a subscriber was given, to compare with the published one. Few writes
    // would be no use if subscribers were left with an incomplete value.
    sampling.sessionStates().subscribe(&context, [&](const auto& states) { delivered = states; });
    SeenChanges seen(sampling);
    // Counts keys over all waiting turns and empties them through take(), so each call reports the
    // changes since the call before it. Calling it twice after one sweep would give 100 and then
    // 0.
    const auto changedKeys = [&] {
        qsizetype keys = 0;
        for (const Changes& turn : seen.take())
            keys += turn.size();
        return keys;
    };

    publish(model, busy);
    EXPECT_EQ(stateWrites, 1);
    EXPECT_EQ(kindWrites, 1);
    EXPECT_EQ(changedKeys(), 100);
    EXPECT_EQ(delivered, sampling.sessionStates().get());
    EXPECT_EQ(delivered.size(), 100);
    EXPECT_EQ(sampling.sessionAgentKinds().get().size(), 100);

    publish(model, ready);
    // All 100 states moved from busy to ready in one more write, which makes two. The agents are
    // the same as before, so the kinds keep their single write from the first sweep.
    EXPECT_EQ(stateWrites, 2);
    EXPECT_EQ(kindWrites, 1) << "the unchanged kinds were written";
    EXPECT_EQ(changedKeys(), 100);
    EXPECT_EQ(delivered, sampling.sessionStates().get());
    EXPECT_EQ(stateOf(model, "s99"), AwaitingState::agentReady);

    publish(model, ready);
    EXPECT_EQ(stateWrites, 2) << "an unchanged sweep wrote";
    EXPECT_EQ(changedKeys(), 0);
}

TEST_F(PaneSamples, AmbiguousSamplesKeepTheStateTwiceAndClearItAtTheThird) {
    AppModel& model = make();
    publish(model, {row("quiet", QString())}); // ambiguous with no state: nothing at all
    EXPECT_TRUE(model.statusSampling().sessionStates().get().isEmpty());

    publish(model, {screen("work", "claude-busy")});
    // An empty tail and an unknown command give the classifier nothing to go on, which is what
    // makes this sample ambiguous.
    const PaneTail ambiguous = row("work", QString(), std::nullopt);
    // With agentBusy standing, the first and second ambiguous samples are counted and the state is
    // kept; the third clears it. The printed line is compared whole, so its wording and its line
    // break are part of what is tested.
    EXPECT_EQ(publish(model, {ambiguous}),
              "[pelicarte][status] work: ambiguous sample 1/3, keeping last state agentBusy\n");
    EXPECT_EQ(publish(model, {ambiguous}),
              "[pelicarte][status] work: ambiguous sample 2/3, keeping last state agentBusy\n");
    EXPECT_EQ(stateOf(model, "work"), AwaitingState::agentBusy);
    EXPECT_EQ(publish(model, {ambiguous}),
              "[pelicarte][status] work: clearing after 3 ambiguous samples\n");
    EXPECT_EQ(stateOf(model, "work"), std::nullopt);

    // A classified sample in between starts the count again.
    EXPECT_EQ(publish(model, {screen("work", "claude-busy")}),
              "[pelicarte][status] work: nil -> agentBusy\n");
    // The count stands at 1 after this sample. The busy screen that follows sets it back, so the
    // next ambiguous sample is reported as 1/3 again and not as 2/3.
    publish(model, {ambiguous});
    publish(model, {screen("work", "claude-busy")});
    EXPECT_EQ(publish(model, {ambiguous}),
              "[pelicarte][status] work: ambiguous sample 1/3, keeping last state agentBusy\n");
}

// A state from the listing stands until the screen is read: a screen that gives none clears it
// at once, one that gives a state replaces it.
TEST_F(PaneSamples, AStateFromTheListingGoesWithTheFirstScreen) {
    AppModel& model = make();
    QList<TmuxSession> sessions{listed("work"), listed("idle")};
    // A session listed with claude as its command and activity at the present moment is taken to
    // be busy, without any screen having been read. Both sessions start from that guess.
    for (TmuxSession& session : sessions) {
        session.currentCommand = QStringLiteral("claude");
        session.lastActivityAt = fixture.now;
    }
    model.statusSamplingService().publishListedStates(server, sessions);
    EXPECT_EQ(stateOf(model, "work"), AwaitingState::agentBusy);
    EXPECT_EQ(stateOf(model, "idle"), AwaitingState::agentBusy);
    // The row for "work" is the kind of ambiguous sample that a state read from a screen survives
    // twice. A state guessed from the listing has no such grace and is gone after this one sweep.
    publish(model,
            {row("work", QString(), std::nullopt), screen("idle", "claude-ready-after-turn")});
    EXPECT_EQ(stateOf(model, "work"), std::nullopt);
    EXPECT_EQ(stateOf(model, "idle"), AwaitingState::agentReady);
    // Nor does a later listing guess again for a session whose screen was read.
    model.statusSamplingService().publishListedStates(server, sessions);
    EXPECT_EQ(stateOf(model, "work"), std::nullopt);
}

TEST_F(PaneSamples, RateLimitIsMarkedAndResumedOnce) {
    AppModel& model = make();
    // Resuming depends on this switch, so it is turned on first; the attempt counts checked below
    // are about sessions for which resuming is allowed.
    model.preferencesAsking().setSwitch(Preferences::Switch::autoResumeExitedAgents, true);
    const SessionStateKey standingKey = keyOf("Do Something For Me", "kc");
    const SessionStateKey ordinaryKey = keyOf("Do Something For Me", "work");
    // The standing session is given a conversation just like the other two, so its count of zero
    // attempts cannot be put down to having none to resume. The ids are new for each session.
    for (const SessionStateKey& key : {keyOf("qwen"), standingKey, ordinaryKey})
        tellConversation(model.sessionTitlesService(),
                         {key.serverId, key.sessionName, key.socketName},
                         ProviderSessionRef::claude(
                             QUuid::createUuid().toString(QUuid::WithoutBraces), std::nullopt));
    const PaneTail limited = screen("qwen", "qwen-rate-limit", QStringLiteral("qwen"));
    // The same limited screen is sampled twice on purpose: the mark, the recorded call and the
    // resume attempt must come from entering the limit, not from each sample that shows it.
    publish(model, {limited});
    publish(model, {limited});
    EXPECT_TRUE(model.statusSampling().rateLimitedSessionKeys().get().contains(keyOf("qwen")));
    EXPECT_EQ(recorder->callsTo("rateLimited:"), QStringList{"rateLimited:qwen"});
    EXPECT_EQ(model.accountResumeService().autoResumeAttemptCount(keyOf("qwen")), 1);
    // A busy screen lifts the mark at once, with no run of samples needed.
    publish(model, {screen("qwen", "qwen-busy", QStringLiteral("qwen"))});
    EXPECT_FALSE(model.statusSampling().rateLimitedSessionKeys().get().contains(keyOf("qwen")));

    // The standing "Do Something For Me" session is marked, never resumed; on another socket
    // the same name is an ordinary session.
    PaneTail standing = limited;
    standing.sessionName = "Do Something For Me";
    standing.socketName = "kc";
    PaneTail ordinary = standing;
    ordinary.socketName = "work";
    // Both rows go in one sweep and differ just in their socket. The total of three recorded calls
    // is the one from "qwen" plus one for each of these, so the standing session is reported
    // although it is not resumed.
    publish(model, {standing, ordinary});
    EXPECT_TRUE(model.statusSampling().rateLimitedSessionKeys().get().contains(standingKey));
    EXPECT_EQ(recorder->callsTo("rateLimited:").size(), 3);
    EXPECT_EQ(model.accountResumeService().autoResumeAttemptCount(standingKey), 0);
    EXPECT_EQ(model.accountResumeService().autoResumeAttemptCount(ordinaryKey), 1);
}

TEST_F(PaneSamples, VanishedSessionsArePrunedWithHysteresisAndTheRebootNotice) {
    AppModel& model = make();
    // The absences of b are counted in a row: missing once, it stays; seen again, its count goes
    // back to zero; missing once more, it still stays. The second miss in a row, further down,
    // removes it.
    publish(model, {screen("a", "claude-busy"), screen("b", "claude-busy")});
    publish(model, {screen("a", "claude-busy")});
    EXPECT_EQ(stateOf(model, "b"), AwaitingState::agentBusy); // one absence is tolerated
    publish(model, {screen("a", "claude-busy"), screen("b", "claude-busy")});
    publish(model, {screen("a", "claude-busy")});
    EXPECT_EQ(stateOf(model, "b"), AwaitingState::agentBusy); // the count started again
    // The summary asked for the vanished session is forgotten with it.
    StandaloneSummaries summaries(model.statusSamplingService(), model.steeringService());
    // The summary is started while b is still known, so the later check that none is in flight
    // shows that pruning ended it.
    ASSERT_TRUE(summaries.startHeld(keyOf("b"), std::nullopt));
    publish(model, {screen("a", "claude-busy")});
    EXPECT_EQ(stateOf(model, "b"), std::nullopt);
    EXPECT_FALSE(model.statusSampling().sessionAgentKinds().get().contains(keyOf("b")));
    EXPECT_TRUE(recorder->callsTo("dropped:").contains("dropped:b"));
    EXPECT_FALSE(summaries.triggers().isWaitingDecisionSummaryInFlight(server, "b", std::nullopt));

    // An empty sweep forgets at once every session the roster no longer lists.
    pelicarte::testing::listSessions(model.sessionDirectoryService(), {{server, {listed("a")}}});
    // This sweep leaves out a, and the empty one after it does too, so a has now been missing
    // twice in a row. It stays because the roster lists it, while c was sampled a moment ago but
    // is not listed and goes at once.
    publish(model, {screen("c", "claude-busy")});
    publish(model, {});
    EXPECT_EQ(stateOf(model, "a"), AwaitingState::agentBusy);
    EXPECT_EQ(stateOf(model, "c"), std::nullopt);

    // The counts are the sizes of successive rosters. From 5 to 3 two sessions are lost and
    // "reboot:2" is expected; from 5 to 4 or from 1 to 0 just one is lost and there is no notice;
    // a single roster of 3 has nothing before it to compare with.
    struct Case {
        QList<qsizetype> listedCounts;
        QStringList reboots;
    };
    for (const Case& c :
         {Case{{5, 3}, {"reboot:2"}}, Case{{5, 4}, {}}, Case{{1, 0}, {}}, Case{{3}, {}}}) {
        // Each case gets a model and a recorder of its own, so the roster of one case cannot look
        // like a loss in the next.
        AppModelFixture other;
        const auto freshCalls = std::make_shared<PublicationRecorder>();
        AppModel& fresh = PublicationRecorder::make(other, freshCalls);
        for (const qsizetype count : c.listedCounts) {
            QList<TmuxSession> roster;
            for (qsizetype i = 0; i < count; ++i)
                roster.append(listed(QString::number(i)));
            pelicarte::testing::listSessions(fresh.sessionDirectoryService(), {{server, roster}});
            fresh.statusSamplingService().applyPaneTails({}, server);
        }
        EXPECT_EQ(freshCalls->callsTo("reboot:"), c.reboots) << c.listedCounts.first();
    }
}

TEST_F(PaneSamples, OneAuthorityPerSampleOnlyWithAnEpoch) {
    AppModel& model = make();
    QList<TerminalPaneSampleAuthority> granted;
    QObject context;
    // The event bus is shared by the whole process. Connecting through a local context object ends
    // the connection when the test returns; otherwise a later sweep would call a lambda whose
    // captured list is gone.
    QObject::connect(
        &AppEventBus::shared(), &AppEventBus::terminalPaneSampleAccepted, &context,
        [&](const TerminalPaneSampleAuthority& authority) { granted.append(authority); });
    // The three rows cover the three values of isAlternateScreen: true gives liveTUI, false gives
    // bareShell and unset gives unknown. The shell row also has a socket, to show that the
    // authority carries it along.
    PaneTail tui = screen("tui", "claude-busy");
    tui.isAlternateScreen = true;
    PaneTail shell = row("shell", "$ ", std::nullopt, QStringLiteral("kc"));
    shell.isAlternateScreen = false;
    const PaneTail untold = row("untold", "$ ", std::nullopt);
    publish(model, {tui, shell, untold});
    publish(model, {tui});
    // Three rows in the first sweep and one in the second make four authorities, in the order of
    // the rows. The last one therefore belongs to the second sweep and carries epoch 2.
    ASSERT_EQ(granted.size(), 4);
    EXPECT_EQ(granted[0], (TerminalPaneSampleAuthority{server, "tui", std::nullopt,
                                                       TerminalReplyMode::liveTUI, 1}));
    EXPECT_EQ(granted[1].mode, TerminalReplyMode::bareShell);
    EXPECT_EQ(granted[1].socketName, "kc");
    EXPECT_EQ(granted[2].mode, TerminalReplyMode::unknown);
    EXPECT_EQ(granted[3].epoch, 2u);
    EXPECT_EQ(model.statusSampling().lastIssuedPaneTailAuthorityEpoch(), 2u);

    // This form is given no epoch, so the row is applied without granting an authority and the
    // count stays at four.
    model.statusSamplingService().applyPaneTails({tui}, server);
    EXPECT_EQ(granted.size(), 4);
}

// An unchanged row's last classification stands only while the session's memory that went into
// it (the dead probes counted, an agent once seen) stands too.
TEST_F(PaneSamples, AnUnchangedRowIsReadAgainOnceTheSessionsMemoryMoved) {
    AppModel& model = make();
    // The screen looks busy but the probe says that the agent is dead. One dead probe is not
    // believed, so the first sweep gives agentBusy; the second one gives shellAfterAgent although
    // the row is exactly the same. Reusing the first result for an equal row would leave it busy
    // for good.
    PaneTail dying = screen("dying", "claude-busy");
    dying.agentAlive = false;
    PaneTail gone = row("gone", QStringLiteral("$ "), std::nullopt);
    gone.agentAlive = false;
    QList<std::optional<AwaitingState>> dyingStates;
    for (int sweep = 0; sweep < 3; ++sweep) {
        publish(model, {dying, gone});
        dyingStates.append(stateOf(model, "dying"));
    }
    EXPECT_EQ(dyingStates, (QList<std::optional<AwaitingState>>{AwaitingState::agentBusy,
                                                                AwaitingState::shellAfterAgent,
                                                                AwaitingState::shellAfterAgent}));
    EXPECT_NE(stateOf(model, "gone"), AwaitingState::shellAfterAgent);
    // Up to here no agent was known in "gone", so its bare prompt was not the shell of one. Noting
    // an agent changes nothing in the row itself, yet the next sweep has to read it differently.
    model.statusSamplingService().noteAgentSeen(keyOf("gone"));
    publish(model, {dying, gone});
    EXPECT_EQ(stateOf(model, "gone"), AwaitingState::shellAfterAgent);
}

TEST(PaneSampleClassification, ASweepReusesTheLastClassificationOfAnUnchangedRow) {
    const PaneTail pane = screen("work", "claude-busy");
    // The planted state is deliberately wrong for the screen: agentReady for a busy one. Getting
    // agentReady back proves that the result was reused, and agentBusy proves that the row was
    // read again.
    StatusSampling::PaneSampleClassification planted;
    planted.key = keyOf("work");
    planted.state = AwaitingState::agentReady;
    // The entry records the inputs the planted result stands for: this row, no agent seen before
    // and no dead probes. The first call below passes the same inputs, so the entry applies.
    const StatusSampling::ClassifiedPanes previous{
        {keyOf("work"), {pane, false, 0, planted, {}, {}}}};
    EXPECT_EQ(StatusSampling::classifyPaneSamples({pane}, server, {}, {}, previous).first(),
              planted);
    PaneTail redrawn = pane;
    redrawn.tail += QStringLiteral("\n");
    const auto stateFor = [&](const PaneTail& row, const QSet<SessionStateKey>& everSaw,
                              const QHash<SessionStateKey, int>& dead) {
        return StatusSampling::classifyPaneSamples({row}, server, everSaw, dead, previous)
            .first()
            .state;
    };
    // Each of these three calls changes one input and leaves the others as recorded: the tail, the
    // agent seen before, the count of dead probes. Any one of them is enough to set the planted
    // result aside.
    EXPECT_EQ(stateFor(redrawn, {}, {}), AwaitingState::agentBusy);
    EXPECT_EQ(stateFor(pane, {keyOf("work")}, {}), AwaitingState::agentBusy);
    EXPECT_EQ(stateFor(pane, {}, {{keyOf("work"), 1}}), AwaitingState::agentBusy);
}

// A redraw above the lines that decide the state keeps it without reading it again; one in them
// reads it again. The state planted in the previous reading shows which happened.
TEST(PaneSampleClassification, OnlyAChangeInTheLinesThatDecideReadsTheStateAgain) {
    // Sixty lines put the first one far above the lines that decide the state, so a change there
    // can be told from a change near the bottom.
    QString scrollback;
    for (int i = 1; i <= 60; ++i)
        scrollback += QStringLiteral("compiling unit %1\n").arg(i);
    const PaneTail pane = row("work", scrollback + agentScreen("claude-busy"));
    StatusSampling::ClassifiedPanes previous =
        StatusSampling::classifyPanes({pane}, server, {}, {});
    ASSERT_EQ(previous.value(keyOf("work")).classification.state, AwaitingState::agentBusy);
    previous[keyOf("work")].classification.state = AwaitingState::agentAwaitingDecision;

    PaneTail above = pane;
    // The line break in the search text matters: without it "compiling unit 1" would also match
    // units 10 to 19 and change lines much nearer to the screen.
    above.tail.replace(QStringLiteral("compiling unit 1\n"), QStringLiteral("linking unit 1\n"));
    const auto kept =
        StatusSampling::classifyPaneSamples({above}, server, {}, {}, previous).first();
    EXPECT_EQ(kept.state, AwaitingState::agentAwaitingDecision);
    // Keeping the state does not mean keeping the whole old result: the cleaned tail has to come
    // from the new row.
    EXPECT_EQ(kept.cleanedTail, SessionStatus::stripANSI(above.tail));

    // The spinner's count of tokens moves in the lines that decide.
    PaneTail below = pane;
    // replace() does nothing when the text is not found, and the row would then be unchanged and
    // keep the planted state. This check makes a changed fixture fail here with a clear cause.
    ASSERT_TRUE(below.tail.contains(QStringLiteral("11 tokens")));
    below.tail.replace(QStringLiteral("11 tokens"), QStringLiteral("12 tokens"));
    EXPECT_EQ(StatusSampling::classifyPaneSamples({below}, server, {}, {}, previous).first().state,
              AwaitingState::agentBusy);
    // Nor does a change of what else the state reads keep it.
    PaneTail dead = above;
    // Starts from the row whose tail alone kept the planted state, so the dead probe is the one
    // thing that can undo it.
    dead.agentAlive = false;
    EXPECT_NE(StatusSampling::classifyPaneSamples({dead}, server, {}, {}, previous).first().state,
              AwaitingState::agentAwaitingDecision);
}

// A row is read from the lines, agent and traces the sweep already took from its tail: every
// screen the classifier knows reads as the whole tail would, an agent seen before or not, alive,
// dead or unknown.
TEST(PaneSampleClassification, ARowReadsAsItsWholeTailWould) {
    const QStringList fixtures = statusScreens();
    // Without this the test would pass on an empty list, for example when the fixture directory is
    // not found.
    ASSERT_GT(fixtures.size(), 20);
    for (const QString& file : fixtures) {
        PaneTail pane = screen("s", file);
        pane.processTree = QStringLiteral("bash claude");
        for (const bool seen : {false, true})
            for (const std::optional<bool> alive : {std::optional<bool>(), std::optional(false)}) {
                pane.agentAlive = alive;
                const QSet<SessionStateKey> everSaw =
                    seen ? QSet<SessionStateKey>{keyOf("s")} : QSet<SessionStateKey>();
                // A dead probe is believed from the second sample on.
                const QHash<SessionStateKey, int> dead{{keyOf("s"), 1}};
                // The expected value comes from detect() on the full tail, so no table of states
                // has to be kept here. One dead probe is already counted, which makes a dead row
                // the second in a row and believed; that is why detect() can be given the liveness
                // as it is.
                EXPECT_EQ(StatusSampling::classifyPaneSamples({pane}, server, everSaw, dead)
                              .first()
                              .state,
                          SessionStatus::detect({pane.tail, seen, false, pane.currentCommand, alive,
                                                 pane.processTree}))
                    << file.toStdString() << (seen ? " seen" : " never seen");
            }
    }
    // The traces of an agent up in the tail make a shell prompt below them its shell.
    const PaneTail left = row("s", QStringLiteral("Welcome to Claude Code\n  bye\ndev@box:~$ "),
                              QStringLiteral("bash"));
    // The prompt alone does not show that an agent ran here, and the call passes no agent seen
    // before. The welcome line further up is the trace that turns this plain shell into the shell
    // after an agent.
    EXPECT_EQ(StatusSampling::classifyPaneSamples({left}, server, {}, {}).first().state,
              AwaitingState::shellAfterAgent);
}

// Read after the screen before it, as a pane that redraws is, every screen the classifier knows
// reads as it does alone; a notice that comes into the lines that decide, or leaves them, moves
// the state.
TEST(PaneSampleClassification, AScreenReadAfterAnotherReadsAsItDoesAlone) {
    const auto classified = [](const PaneTail& pane,
                               const StatusSampling::ClassifiedPanes& previous) {
        return StatusSampling::classifyPanes({pane}, server, {}, {}, previous);
    };
    StatusSampling::ClassifiedPanes previous;
    for (const QString& file : statusScreens()) {
        PaneTail pane = screen("s", file);
        pane.processTree = QStringLiteral("bash claude");
        // Each screen is read with the one before it as the previous reading of the same session
        // "s", so anything wrongly carried over shows up as a difference from the reading with no
        // previous one. The whole classification is compared, not just the state.
        const StatusSampling::ClassifiedPanes after = classified(pane, previous);
        EXPECT_EQ(after.value(keyOf("s")).classification,
                  classified(pane, {}).value(keyOf("s")).classification)
            << file.toStdString();
        previous = after;
    }
    const PaneTail busy = row("work", agentScreen("claude-busy"));
    PaneTail limited = busy;
    // The notice goes at the very end, where it falls in the lines that decide. The same words
    // above a busy screen do not count as a limit, as the table in the next test shows.
    limited.tail += QStringLiteral("\nYou've hit your usage limit");
    const auto limit =
        classified(limited, classified(busy, {})).value(keyOf("work")).classification;
    EXPECT_EQ(limit.state, AwaitingState::agentAwaitingDecision);
    EXPECT_TRUE(limit.awaitingPromptIsRateLimit);
    // The opposite direction: the limited reading comes first and the busy one after it, so both
    // the state and the rate limit flag have to be dropped again.
    const auto back = classified(busy, classified(limited, {})).value(keyOf("work")).classification;
    EXPECT_EQ(back.state, AwaitingState::agentBusy);
    EXPECT_FALSE(back.awaitingPromptIsRateLimit);
}

TEST(PaneSampleClassification, DeadProbesSubagentsAndRateLimits) {
    QHash<SessionStateKey, int> dead;
    QList<int> counts;
    for (const std::optional<bool> alive :
         {std::optional(false), std::optional(false), std::optional(false), std::optional(true)}) {
        PaneTail pane = row("work", agentScreen("claude-busy"));
        pane.agentAlive = alive;
        // The classifier keeps no memory of its own, so the test puts each count back into the
        // hash for the next round. Three dead probes give 1, 2 and 2, as the count stops at two,
        // and a live one sets it to 0.
        const auto result = StatusSampling::classifyPaneSamples({pane}, server, {}, dead).first();
        counts.append(result.consecutiveAgentDead);
        dead.insert(result.key, result.consecutiveAgentDead);
    }
    EXPECT_EQ(counts, (QList<int>{1, 2, 2, 0}));

    const QString footer = QStringLiteral("\nRunning 3 tasks");
    struct Case {
        PaneTail pane;
        qint64 subagents;
        bool rateLimit;
    };
    // The same footer counts as 3 subagents under claude and as 0 under codex, so the agent
    // decides whether it is read. The permission prompt asks for a decision without being a rate
    // limit, and the last row has the limit text above a busy screen.
    const Case cases[] = {
        {row("c", agentScreen("claude-busy") + footer), 3, false},
        {row("x", agentScreen("codex-busy") + footer, QStringLiteral("codex")), 0, false},
        {screen("q", "qwen-rate-limit", QStringLiteral("qwen")), 0, true},
        {screen("p", "claude-permission"), 0, false},
        {row("b", QStringLiteral("You've hit your rate limit\n") + agentScreen("claude-busy")), 0,
         false},
    };
    for (const Case& c : cases) {
        const auto result = StatusSampling::classifyPaneSamples({c.pane}, server, {}, {}).first();
        EXPECT_EQ(result.subagentCount, c.subagents) << c.pane.sessionName.toStdString();
        EXPECT_EQ(result.awaitingPromptIsRateLimit, c.rateLimit)
            << c.pane.sessionName.toStdString();
    }
    // Index 4 is the last row of the table, the one that mentions a limit. A row put in before it
    // would make this check another case.
    EXPECT_EQ(StatusSampling::classifyPaneSamples({cases[4].pane}, server, {}, {}).first().state,
              AwaitingState::agentBusy); // the limit is only mentioned
    // Already known to have had an agent: no traces are looked for.
    EXPECT_FALSE(
        StatusSampling::classifyPaneSamples({screen("c", "claude-busy")}, server, {keyOf("c")}, {})
            .first()
            .scrollbackHasAgentTraces);
    EXPECT_TRUE(StatusSampling::classifyPaneSamples({}, server, {}, {}).isEmpty());
}

TEST_F(PaneSamples, LiveTitlesReachEveryWorkspaceFilingTheSessionOnce) {
    auto workspaceStore = std::make_shared<CountingWorkspaceStore>();
    fixture.dependencies.workspaceStore = workspaceStore;
    auto titleStore = std::make_shared<CountingListStore<PersistedSessionTitle>>();
    fixture.dependencies.sessionTitleStore = titleStore;
    AppModel& model = make();
    const auto filed = [](std::optional<QString> socket, std::optional<QString> title) {
        WorkspaceItem item;
        item.id = QUuid::createUuid();
        item.serverId = server;
        item.tmuxSessionName = "work";
        item.socketName = std::move(socket);
        item.cachedTitle = std::move(title);
        return item;
    };
    const QDateTime before = fixture.now.addDays(-1);
    // The three workspaces file the same session in different ways: A under the socket "default",
    // B under none and C under none with the title already cached. A has to be matched by a row
    // without a socket, so both spellings stand for the same session.
    model.workspaceListService().replaceWorkspaces(
        {Workspace{
             QUuid::createUuid(), "A", {filed("default", {})}, 0, before, before, std::nullopt},
         Workspace{QUuid::createUuid(), "B", {filed({}, {})}, 1, before, before, std::nullopt},
         Workspace{
             QUuid::createUuid(), "C", {filed({}, "Fix tests")}, 2, before, before, std::nullopt}});
    PaneTail titled = screen("work", "claude-busy");
    // The leading mark is not part of the title: "✳ Fix tests" has to be published and stored as
    // "Fix tests".
    titled.paneTitle = QStringLiteral("✳ Fix tests");
    publish(model, {titled});
    EXPECT_EQ(model.sessionTitles().liveSessionTitles().get().value({server, "work", std::nullopt}),
              "Fix tests");
    // Two workspaces changed, A and B, but the store is saved once for both of them.
    EXPECT_EQ(workspaceStore->saves, 1);
    for (const Workspace& w : model.workspaceList().workspaces().get())
        EXPECT_EQ(w.items[0].cachedTitle, "Fix tests") << w.name.toStdString();
    // A received the title and its time moves to the present. C already had the same title, so its
    // time must stay as it was.
    EXPECT_EQ(model.workspaceList().workspaces().get()[0].updatedAt, fixture.now);
    EXPECT_EQ(model.workspaceList().workspaces().get()[2].updatedAt, before);
    EXPECT_EQ(
        model.sessionTitles().restoredSessionTitles().get().value({server, "work", std::nullopt}),
        "Fix tests");
    EXPECT_EQ(titleStore->saves, 1);

    int titleWrites = 0;
    QObject context;
    model.sessionTitles().liveSessionTitles().subscribe(&context,
                                                        [&](const auto&) { ++titleWrites; });
    // A value delivered by subscribing is not a write, so the count starts here, after the
    // subscription is in place.
    titleWrites = 0;
    publish(model, {titled});
    EXPECT_EQ(workspaceStore->saves, 1);
    EXPECT_EQ(titleStore->saves, 1);

    // The first title is nothing but marks and blanks, the second is the session's own name.
    // Neither says anything about the work, so the real title must stay and nothing is saved.
    for (const QString noise : {"✳ * ", "work"}) {
        titled.paneTitle = noise;
        publish(model, {titled});
    }
    EXPECT_EQ(titleWrites, 0);
    EXPECT_EQ(titleStore->saves, 1);
}

TEST_F(PaneSamples, AQuitInTheTurnOfASweepKeepsTheTitlesItSaw) {
    auto workspaceStore = std::make_shared<CountingWorkspaceStore>();
    fixture.dependencies.workspaceStore = workspaceStore;
    auto titleStore = std::make_shared<CountingListStore<PersistedSessionTitle>>();
    fixture.dependencies.sessionTitleStore = titleStore;
    AppModel& model = make();
    WorkspaceItem item;
    item.id = QUuid::createUuid();
    item.serverId = server;
    item.tmuxSessionName = "work";
    const QDateTime before = fixture.now.addDays(-1);
    model.workspaceListService().replaceWorkspaces(
        {Workspace{QUuid::createUuid(), "A", {item}, 0, before, before, std::nullopt}});
    // Putting the workspaces in place may already have saved them, so the check at the end counts
    // from here instead of from zero.
    const int workspaceSaves = workspaceStore->saves;

    model.sessionTitlesService().recordLiveSessionTitle(server, "work", std::nullopt, "Fix tests");
    ASSERT_EQ(titleStore->saves, 0) << "the saves wait for the next turn";
    // The model is closed before the loop has run again, while both saves are still waiting.
    // Processing events before this line would carry them out in the normal way, and the test
    // would no longer cover quitting.
    fixture.closeModel();

    ASSERT_EQ(titleStore->saves, 1);
    const QList<PersistedSessionTitle> saved = titleStore->loadAll();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].title, "Fix tests");
    EXPECT_EQ(workspaceStore->saves, workspaceSaves + 1);
    EXPECT_EQ(workspaceStore->loadAll()[0].items[0].cachedTitle, "Fix tests");
}

TEST_F(PaneSamples, ASweepWritesEachTitleMapOnceAndOnlyForTheTitlesThatChanged) {
    auto workspaceStore = std::make_shared<CountingWorkspaceStore>();
    fixture.dependencies.workspaceStore = workspaceStore;
    auto titleStore = std::make_shared<CountingListStore<PersistedSessionTitle>>();
    fixture.dependencies.sessionTitleStore = titleStore;
    AppModel& model = make();
    SessionTitles& titles = model.sessionTitlesService();
    QList<PaneTail> rows;
    QList<WorkspaceItem> items;
    // Rows and workspace items are filled in the same order, so index i means session "s" plus i
    // in both, which cachedTitle() and the change to rows[7] depend on.
    for (int i = 0; i < 100; ++i) {
        rows.append(screen(QStringLiteral("s%1").arg(i), "claude-busy"));
        rows.last().paneTitle = QStringLiteral("Task %1").arg(i);
        WorkspaceItem item;
        item.id = QUuid::createUuid();
        item.serverId = server;
        item.tmuxSessionName = rows.last().sessionName;
        items.append(item);
    }
    const QDateTime before = fixture.now.addDays(-1);
    model.workspaceListService().replaceWorkspaces(
        {Workspace{QUuid::createUuid(), "A", items, 0, before, before, std::nullopt}});
    int liveWrites = 0;
    int restoredWrites = 0;
    int workspaceWrites = 0;
    // These count writes of the whole published value, so a sweep that changes 100 titles should
    // add one to each counter.
    QObject::connect(&titles.liveSessionTitles(), &PublishedNotifier::aboutToChange,
                     [&] { ++liveWrites; });
    QObject::connect(&titles.restoredSessionTitles(), &PublishedNotifier::aboutToChange,
                     [&] { ++restoredWrites; });
    QObject::connect(&model.workspaceList().workspaces(), &PublishedNotifier::aboutToChange,
                     [&] { ++workspaceWrites; });
    const auto cachedTitle = [&](int i) {
        return model.workspaceList().workspaces().get()[0].items[i].cachedTitle.value_or("");
    };

    publish(model, rows);
    EXPECT_EQ(liveWrites, 1);
    EXPECT_EQ(restoredWrites, 1);
    EXPECT_EQ(workspaceWrites, 1);
    EXPECT_EQ(titleStore->saves, 1);
    EXPECT_EQ(workspaceStore->saves, 1);
    EXPECT_EQ(titles.liveSessionTitles().get().size(), 100);
    EXPECT_EQ(titles.restoredSessionTitles().get().size(), 100);
    EXPECT_EQ(cachedTitle(99), "Task 99");

    // One title out of 100 changes. Each of the three published values is written once more and
    // each store saved once more, and the check on "Task 8" makes sure that the neighbouring title
    // is left alone.
    rows[7].paneTitle = QStringLiteral("Task 7, second try");
    publish(model, rows);
    EXPECT_EQ(liveWrites, 2);
    EXPECT_EQ(restoredWrites, 2);
    EXPECT_EQ(workspaceWrites, 2);
    EXPECT_EQ(titleStore->saves, 2);
    EXPECT_EQ(workspaceStore->saves, 2);
    EXPECT_EQ(titles.liveSessionTitles().get().value({server, "s7", std::nullopt}),
              "Task 7, second try");
    EXPECT_EQ(cachedTitle(7), "Task 7, second try");
    EXPECT_EQ(cachedTitle(8), "Task 8");

    publish(model, rows);
    EXPECT_EQ(liveWrites, 2) << "an unchanged sweep wrote the live titles";
    EXPECT_EQ(restoredWrites, 2);
    EXPECT_EQ(workspaceWrites, 2);
    EXPECT_EQ(titleStore->saves, 2);
    EXPECT_EQ(workspaceStore->saves, 2);
}

TEST_F(PaneSamples, ViewModesOfSessionsNeitherLiveNorRestorableArePruned) {
    AppModel& model = make();
    const QString live = keyOf("live").identity();
    const QString windowed = keyOf("windowed").identity();
    const QString gone = keyOf("gone").identity();
    // This key has a server id of its own. A sweep of one server says nothing about sessions on
    // another, so its view mode has to outlast the pruning below.
    const QString elsewhere = SessionStateKey{QUuid::createUuid(), "x", std::nullopt}.identity();
    for (const QString& identity : {live, windowed, gone, elsewhere})
        model.sessionViewingService().recordSessionViewMode(identity, SessionViewMode::reading);
    // The open window is what makes this session restorable. It is not in the sweep, and without
    // this record it would be pruned just like "gone".
    model.sessionWindowsAsking().recordOpenSessionWindow(server, "windowed", std::nullopt,
                                                         std::nullopt);
    publish(model, {}); // an empty sweep prunes no view mode
    EXPECT_EQ(model.sessionViewingService().persistedSessionViewModes().size(), 4);
    // Four modes become three: "live" is in the sweep, "windowed" has an open window and
    // "elsewhere" is on another server. No second absence is waited for here, unlike with states:
    // "gone" is dropped at the first sweep that has rows.
    publish(model, {screen("live", "claude-busy")});
    const auto modes = model.sessionViewingService().persistedSessionViewModes().keys();
    EXPECT_EQ(QSet<QString>(modes.cbegin(), modes.cend()),
              (QSet<QString>{live, windowed, elsewhere}));
    // The written settings are checked too, since a mode dropped just in memory would come back
    // when they are next read.
    EXPECT_FALSE(
        fixture.writtenStandard()->value("pelicarte.sessionViewModes").toMap().contains(gone));
}

} // namespace app_model_pane_samples_test
