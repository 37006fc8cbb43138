/*
 * Checks how the reading view finds out which agent a session runs and where its conversation
 * lies, and when it contacts a server to learn more. The fixture builds a real AppModel whose
 * connections go to a ScriptedServer, which records commands, connects and closes and can hold
 * commands back. Time is the fixture's clock, moved by hand, so cooldowns are tested without
 * waiting. Sampled values and session listings are planted directly, then the ReadingIdentity
 * methods are called and their effects read from the model's other services.
 */
#include "PelicarteKit/model/ScriptedServer.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/reading/ReadingFetches.h"
#include "PelicarteKit/reading/ReadingIdentity.h"
#include "PelicarteKit/reading/ReadingViewRecords.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/viewing/SessionViewing.h"
#include "PelicarteKit/windows/SessionWindows.h"

#include "PelicarteCore/tmux/TmuxCommands.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_reading_identity_test {

class AppModelReadingIdentity : public ::testing::Test {
protected:
    // The scripted server is installed before make(), so that the model is built to connect to it.
    // Box is saved afterwards, as that needs the model's own service; a server that is not saved
    // is not contacted.
    void SetUp() override {
        scripted.install(fixture);
        model = &fixture.make();
        saveServers(model->savedServersService(), {box});
    }
    // The last part is the socket name; none is given here. The same session name on another
    // socket is a different key.
    SessionStateKey key(const char* name) const {
        return {box.id, QString::fromLatin1(name), std::nullopt};
    }
    // Sets the time counted from the start of the test, not from the last call: at(6) followed by
    // at(120) moves the clock on by 114 s.
    void at(double seconds) { fixture.now = start.addMSecs(qint64(seconds * 1000)); }
    void ask(const char* name) {
        model->readingIdentity().eagerlyResolveReadingIdentity(box.id, QString::fromLatin1(name),
                                                               std::nullopt);
    }

    // Has to stay above start, which is initialised from its clock.
    AppModelFixture fixture;
    ScriptedServer scripted;
    AppModel* model = nullptr;
    const Server box = namedServer(QStringLiteral("Box"));
    const QDateTime start = fixture.now;
};

// Knowing the agent is not enough; what else is needed depends on its kind. Claude needs the
// conversation id and cannot do with a directory, codex is served by a transcript path, gemini by
// a working directory, and grok not by a path alone. An unknown agent stays unresolved even with
// all three.
TEST_F(AppModelReadingIdentity, InputsAreResolvedByWhatEachAgentsFetchNeeds) {
    struct Case {
        const char* name;
        AgentKind kind;
        bool conversation;
        bool path;
        QString workingDir;
        bool resolved;
    };
    const QList<Case> cases{
        {"claude-id", AgentKind::claude, true, false, {}, true},
        {"claude-dir-only", AgentKind::claude, false, false, QStringLiteral("/srv"), false},
        {"codex-path", AgentKind::codex, false, true, {}, true},
        {"codex-blank-dir", AgentKind::codex, false, false, QStringLiteral(" \n"), false},
        {"gemini-dir", AgentKind::gemini, false, false, QStringLiteral("/srv"), true},
        {"grok-path-only", AgentKind::grok, false, true, {}, false},
        {"unknown-all", AgentKind::unknown, true, true, QStringLiteral("/srv"), false},
    };
    QHash<SessionStateKey, AgentKind> kinds;
    QHash<SessionStateKey, QString> dirs;
    QHash<LiveTitleKey, QString> ids;
    QList<TmuxListParser::AgentSessionId> paths;
    for (const Case& c : cases) {
        const LiveTitleKey live{box.id, QString::fromLatin1(c.name), std::nullopt};
        kinds.insert(key(c.name), c.kind);
        dirs.insert(key(c.name), c.workingDir);
        if (c.conversation)
            ids.insert(live, QStringLiteral("conv"));
        if (c.path) {
            // The path is reported under both agent names, so what a case gets out of it depends
            // on its sampled kind and not on which report was planted.
            paths.append({"codex", std::nullopt, live.sessionName, {}, "/p.jsonl", {}, {}});
            paths.append({"gemini", std::nullopt, live.sessionName, {}, "/p.json", {}, {}});
        }
    }
    pelicarte::testing::SampledValues(model->statusSamplingService()).agentKinds(kinds);
    pelicarte::testing::SampledValues(model->statusSamplingService()).workingDirs(dirs);
    for (auto id = ids.cbegin(); id != ids.cend(); ++id)
        model->sessionTitlesService().noteSessionConversation(id.key(), id.value());
    // Conversation ids and paths reach the titles service by separate calls, so a case can have
    // one without the other.
    model->sessionTitlesService().ingestAgentSessionIds(paths, box.id);
    for (const Case& c : cases)
        EXPECT_EQ(model->readingIdentity().readingStructuredInputsResolved(
                      box.id, QString::fromLatin1(c.name), std::nullopt),
                  c.resolved)
            << c.name;
}

// Sampling may have seen the session without recognising its agent. The listing's current command
// then decides, so "codex" gives codex.
TEST_F(AppModelReadingIdentity, AnUnknownSampledKindFallsBackToTheListedCommand) {
    TmuxSession listed;
    listed.name = QStringLiteral("work");
    listed.currentCommand = QStringLiteral("codex");
    pelicarte::testing::listSessions(model->sessionDirectoryService(), {{box.id, {listed}}});
    pelicarte::testing::SampledValues(model->statusSamplingService())
        .agentKinds({{key("work"), AgentKind::unknown}});
    EXPECT_EQ(
        model->readingIdentity().readingAgentKind(box.id, QStringLiteral("work"), std::nullopt),
        AgentKind::codex);
    // Same server and name, but another socket: neither the sample nor the listing belongs to that
    // session, so nothing is known about it.
    EXPECT_EQ(model->readingIdentity().readingAgentKind(box.id, QStringLiteral("work"),
                                                        QStringLiteral("kc")),
              AgentKind::unknown);
}

// One run per server: a second session within 5 s starts none, a third at 6 s none while the
// first still runs, and a run begun 120 s ago no longer holds the server.
TEST_F(AppModelReadingIdentity, EagerRunsKeepTheirCooldownAndRunningMarkPerServer) {
    // Holding each command keeps the first run unfinished, so the test decides when it ends.
    scripted.hold = [](const QString&) { return true; };
    ask("a");
    // What one run sends before its commands are held.
    const qsizetype oneRun = scripted.commands.size();
    ask("b");
    // The clock has not moved, so the cooldown alone is enough to stop this one, although it asks
    // for another session.
    EXPECT_EQ(scripted.commands.size(), oneRun);
    at(6);
    ask("c");
    // At 6 s the 5 s cooldown is over; what stops the run now is the mark of the first one, still
    // in flight.
    EXPECT_EQ(scripted.commands.size(), oneRun);
    at(120);
    ask("c");
    // The mark is 120 s old and has expired, so a second run sends the same opening commands:
    // twice the count of one run.
    EXPECT_EQ(scripted.commands.size(), 2 * oneRun);
    EXPECT_EQ(scripted.connects, 1) << "the second run shares the first's connection";
    // Letting the commands finish ends the runs; the drain and the event loop then give their
    // completions a turn before the mark is checked.
    scripted.release();
    ManualSleeper::drain();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->readingIdentity().eagerReadingResolveInFlightSince().contains(box.id));
    EXPECT_GE(scripted.closes, 1);

    // The last attempt was at 120, so 124 is 4 s later and still too early, while 125 is exactly 5
    // s later and already allowed. The refused request does not restart the wait.
    at(124);
    ask("d");
    EXPECT_EQ(scripted.connects, 1) << "4 s after the last attempt";
    at(125);
    ask("d");
    EXPECT_EQ(scripted.connects, 2);
}

// The run reads the agents' sidecars for the conversation ids first, then the panes' working
// directories, on its one connection.
TEST_F(AppModelReadingIdentity, AnEagerRunReadsTheConversationIdsThenTheWorkingDirectories) {
    ask("a");
    // The run works asynchronously, so it has to be carried to its end before the command log is
    // read.
    ManualSleeper::drain();
    QCoreApplication::processEvents();
    const qsizetype ids = scripted.commands.indexOf(TmuxCommands::discoverSidecarTitles);
    const qsizetype readsDirs = scripted.commands.indexOf(TmuxCommands::paneExtras({}));
    // indexOf gives -1 for a command that was never sent, and -1 would pass the order check below,
    // so both positions are checked first.
    ASSERT_GE(ids, 0) << scripted.commands.join(QLatin1Char('\n')).toStdString();
    ASSERT_GE(readsDirs, 0);
    EXPECT_LT(ids, readsDirs);
    EXPECT_EQ(scripted.connects, 1);
    EXPECT_EQ(scripted.closes, 1);
    EXPECT_FALSE(model->readingIdentity().eagerReadingResolveInFlightSince().contains(box.id));
}

// Box is saved but its retries are paused; the random id belongs to no saved server. Neither may
// cause a connection.
TEST_F(AppModelReadingIdentity, UnknownOrPausedServersAreNotContactedButStartTheCooldown) {
    pelicarte::testing::pauseRetries(model->serverConnections(), box.id);
    ask("a");
    model->readingIdentity().eagerlyResolveReadingIdentity(QUuid::createUuid(), QStringLiteral("a"),
                                                           std::nullopt);
    EXPECT_EQ(scripted.connects, 0);
    // The attempt is noted although no connection was made, at the time the clock still shows, so
    // views opened in quick succession do not each try again.
    EXPECT_EQ(model->readingIdentity().lastEagerReadingResolveAt().value(box.id), start);
}

TEST_F(AppModelReadingIdentity, TheFirstViewOfANewSessionFollowsTheSettingOncePerLaunch) {
    const SessionStateKey fresh = key("fresh");
    // Refers to the published value itself, so each get() below sees the current set and not a
    // copy from this point.
    auto& hiding = model->statusSampling().sessionsHidingToolActivity();

    // Setting off: nothing is left behind, so turning it on later takes effect.
    model->readingIdentity().applyDefaultBriefIfNeeded(fresh.serverId, fresh.sessionName,
                                                       std::nullopt);
    EXPECT_FALSE(hiding.get().contains(fresh));
    // The session is not marked as decided while the setting is off; a mark here would make the
    // call after the switch do nothing.
    EXPECT_FALSE(model->readingIdentity().defaultBriefAppliedSessions().contains(fresh));

    model->preferencesAsking().setSwitch(Preferences::Switch::defaultToBriefView, true);
    fixture.now = start.addSecs(3);
    model->readingIdentity().applyDefaultBriefIfNeeded(fresh.serverId, fresh.sessionName,
                                                       std::nullopt);
    EXPECT_TRUE(hiding.get().contains(fresh));
    // The opening time is that of the call which applied the setting, 3 s after the start, not
    // that of the earlier call without effect.
    EXPECT_EQ(model->readingViewRecords().readableOpenedDate(fresh.serverId, fresh.sessionName,
                                                             std::nullopt),
              start.addSecs(3));
    // Until content arrives the summary says "loading". The fallback to an empty summary makes a
    // missing one fail the comparison instead of being dereferenced.
    EXPECT_EQ(model->readingViewRecords()
                  .readingSummary(fresh)
                  .value_or(ReadingRemoteSummary{})
                  .contentKind,
              QStringLiteral("loading"));

    // Decided once per launch: the user's later switch is not undone.
    model->statusSamplingService().setHidingToolActivity(fresh, false);
    model->readingIdentity().applyDefaultBriefIfNeeded(fresh.serverId, fresh.sessionName,
                                                       std::nullopt);
    // The setting is still on, so it is the mark left by the earlier call that keeps the session
    // from being switched back.
    EXPECT_FALSE(hiding.get().contains(fresh));
}

// A window restored in the terminal view leaves the readable view, and the parse memo it no
// longer needs goes with it.
TEST_F(AppModelReadingIdentity, ARestoredTerminalViewDropsTheParseMemo) {
    const OpenSessionWindow window{box.id, QStringLiteral("work"), std::nullopt, {}, {}, {}};
    model->sessionWindowsAsking().recordOpenSessionWindow(window.serverId, window.sessionName,
                                                          window.socketName, window.title);
    TmuxSession listed;
    listed.name = window.sessionName;
    pelicarte::testing::listSessions(model->sessionDirectoryService(), {{box.id, {listed}}});
    // The terminal mode has to be on record for this window's identity, as it is what the restored
    // window is to come back in.
    model->sessionViewingService().recordSessionViewMode(window.identity(), SessionViewMode::terminal);
    // Hands out the recorded window for restoring. The rest of the test depends on exactly this
    // one, so it stops here otherwise.
    ASSERT_EQ(model->sessionWindowsAsking().forceConsumeSessionWindowsToRestore().size(), 1);

    const SessionStateKey work = key("work");
    // Starts the session in the readable view, so that leaving it can be observed.
    pelicarte::testing::SampledValues(model->statusSamplingService()).hidingToolActivity({work});
    model->readingFetches().storeReadingParseMemo(work,
                                                  {QStringLiteral("1:1"), {}, {}, {}, 0, 0, false});
    // A second session's memo shows that only the memo of the session being viewed is dropped.
    model->readingFetches().storeReadingParseMemo(key("other"), {});
    model->readingIdentity().applyDefaultBriefIfNeeded(box.id, QStringLiteral("work"),
                                                       std::nullopt);
    EXPECT_FALSE(model->statusSampling().sessionsHidingToolActivity().get().contains(work));
    EXPECT_FALSE(model->readingFetches().readingParseMemo(work).has_value());
    EXPECT_TRUE(model->readingFetches().readingParseMemo(key("other")).has_value());
}

// Both functions are static and work on their arguments alone, so no session has to be set up.
// Only a shell after the agent turns messages into an ended session; a ready agent or no state at
// all leaves the content as it was.
TEST_F(AppModelReadingIdentity, AFreshShellAfterTheAgentEndsTheSessionsContent) {
    const ReadingViewContent messages{ReadingViewContent::Messages{}};
    EXPECT_EQ(
        ReadingIdentity::readingContentAfterFreshStatus(messages, AwaitingState::shellAfterAgent),
        ReadingViewContent{ReadingViewContent::SessionEnded{}});
    EXPECT_EQ(ReadingIdentity::readingContentAfterFreshStatus(messages, AwaitingState::agentReady),
              messages);
    EXPECT_EQ(ReadingIdentity::readingContentAfterFreshStatus(messages, std::nullopt), messages);

    // A previous shell-after-agent holds while the agent is not known to be alive.
    for (const std::optional<bool> alive : {std::optional<bool>(), std::optional<bool>(false)})
        EXPECT_EQ(ReadingIdentity::readingFreshStatusState(
                      {.previousState = AwaitingState::shellAfterAgent,
                       .statusTail = QStringLiteral("> "),
                       .agentProcessAlive = alive}),
                  AwaitingState::shellAfterAgent);
    // Once the agent process is known to be alive, the earlier state no longer holds.
    EXPECT_NE(
        ReadingIdentity::readingFreshStatusState({.previousState = AwaitingState::shellAfterAgent,
                                                  .statusTail = QString(),
                                                  .agentProcessAlive = true}),
        AwaitingState::shellAfterAgent);
}

} // namespace app_model_reading_identity_test
