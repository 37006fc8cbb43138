/*
 * Drives the follow-up steps of a server sweep one at a time: evicting plain terminals from the
 * catch-all workspace, publishing the other terminals set, and fetching deputy cards, last human
 * turns, child counts and working directories. The fetching steps are handed a TmuxService over a
 * scripted connection, so no server has to be saved or connected first. State is planted through
 * the model's services, a step is run, and the published values are compared. Many tests also
 * count change signals, since a step that finds nothing new should publish nothing. The final test
 * destroys the model while a step is waiting for its answer.
 */
#include "../model/ScriptedServer.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/reading/ReadingPaths.h"
#include "PelicarteKit/sampling/SamplingExtras.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/tmux/TmuxService.h"

#include "support/WaitUntil.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_reading_sweep_extras_test {

class AppModelReadingSweepExtras : public ::testing::Test {
protected:
    void SetUp() override { model = &fixture.make(); }

    void run(QCoro::Task<void> task) { runTask(std::move(task)); }
    // A sampled pane tail, so that the session is a plain terminal.
    void sampleTail(const SessionStateKey& key) {
        model->statusSamplingService().noteScrollbackTail(key, QStringLiteral("$ "));
    }

    AppModelFixture fixture;
    ScriptedServer scripted;
    // Uses the scripted server in its initializer, so it has to be declared after it. It also
    // outlives any model a test destroys, which the last test depends on.
    TmuxService service{std::make_shared<ScriptedServer::Connection>(scripted)};
    AppModel* model = nullptr;
    // Bare ids with no saved server behind them; the steps tested here need an id only to file
    // their results.
    const QUuid box = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
};

WorkspaceItem itemOf(const QUuid& serverId, const QString& name, std::optional<QString> title,
                     std::optional<QString> conversation) {
    // The socket name is left unset, which matches the session keys built with std::nullopt in the
    // tests.
    WorkspaceItem item;
    item.id = QUuid::createUuid();
    item.serverId = serverId;
    item.tmuxSessionName = name;
    item.cachedTitle = std::move(title);
    item.claudeConversationId = std::move(conversation);
    return item;
}

// The child-count pass's one command, answered by its parts.
bool isPaneExtras(const QString& command) {
    // Matches only the form that sends no pane states. A later run that passes states on builds a
    // different command, which a test has to recognise separately.
    return command == TmuxCommands::paneExtras({});
}

TEST_F(AppModelReadingSweepExtras, EvictionDropsOnlyUntitledPlainTerminalsFromTheCatchAll) {
    struct Case {
        const char* name;
        std::optional<QString> title;
        std::optional<QString> conversation;
        bool plainTerminal;
        bool kept;
    };
    // A title of spaces counts as no title and an empty conversation id as no conversation, so
    // those two go. A real title or a conversation saves a plain terminal. The last row has no
    // sampled tail: nothing shows it to be a plain terminal, so it stays although it has neither.
    const QList<Case> cases{
        {"blank-title", QStringLiteral("   "), std::nullopt, true, false},
        {"titled", QStringLiteral("Fix the build"), std::nullopt, true, true},
        {"empty-conversation", std::nullopt, QString(), true, false},
        {"conversation", std::nullopt, QStringLiteral("c-1"), true, true},
        {"agent-or-unsampled", std::nullopt, std::nullopt, false, true},
    };
    Workspace catchAll;
    catchAll.id = QUuid::createUuid();
    catchAll.name = QStringLiteral("Default");
    // Dated a day back, so that the new date after an eviction can be told from the old one.
    catchAll.updatedAt = fixture.now.addDays(-1);
    for (const Case& c : cases) {
        catchAll.items.append(itemOf(box, QString::fromLatin1(c.name), c.title, c.conversation));
        if (c.plainTerminal)
            sampleTail({box, QString::fromLatin1(c.name), std::nullopt});
    }
    // Another workspace keeps its plain terminals.
    Workspace elsewhere = catchAll;
    // The copy gets its own id and a later sort index, which keeps the catch-all first in the
    // list. Its item "apart" is as untitled and as plain as those evicted, so only the workspace
    // it is in can save it.
    elsewhere.id = QUuid::createUuid();
    elsewhere.name = QStringLiteral("Other");
    elsewhere.sortIndex = catchAll.sortIndex + 1;
    elsewhere.items = {itemOf(box, QStringLiteral("apart"), std::nullopt, std::nullopt)};
    sampleTail({box, QStringLiteral("apart"), std::nullopt});
    model->workspaceListService().replaceWorkspaces({catchAll, elsewhere});

    model->sessionDiscoveryService().evictOtherTerminalsFromCatchAll();
    const Workspace after = model->workspaceList().workspaces().get().first();
    EXPECT_EQ(model->workspaceList().workspaces().get().at(1), elsewhere);
    QStringList kept;
    for (const WorkspaceItem& item : after.items)
        kept.append(item.tmuxSessionName);
    EXPECT_EQ(kept, (QStringList{"titled", "conversation", "agent-or-unsampled"}));
    EXPECT_EQ(after.updatedAt, fixture.now);

    // Nothing more to drop: the date stays and nothing is written.
    fixture.now = fixture.now.addSecs(60);
    int writes = 0;
    QObject watcher;
    // aboutToChange is counted because it reveals a publication even when the new value equals the
    // old one, which comparing the lists would miss.
    QObject::connect(&model->workspaceList().workspaces(), &PublishedNotifier::aboutToChange,
                     &watcher, [&] { ++writes; });
    model->sessionDiscoveryService().evictOtherTerminalsFromCatchAll();
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(model->workspaceList().workspaces().get().first().updatedAt, after.updatedAt);
}

TEST_F(AppModelReadingSweepExtras, TheOtherTerminalsSetIsPublishedOnlyWhenItChanges) {
    const Published<QSet<SessionStateKey>>& shown =
        model->samplingExtras().lastConfirmedOtherTerminalKeys();
    int writes = 0;
    QObject watcher;
    QObject::connect(&shown, &PublishedNotifier::aboutToChange, &watcher, [&] { ++writes; });
    // With no tail sampled the computed set is empty, as is the published one, so nothing is
    // written.
    model->sessionDiscoveryService().refreshOtherTerminalDisplayIfChanged();
    EXPECT_EQ(writes, 0);
    const SessionStateKey shell{box, QStringLiteral("shell"), std::nullopt};
    sampleTail(shell);
    model->sessionDiscoveryService().refreshOtherTerminalDisplayIfChanged();
    // The repeat computes the same set as the call before it, so the two calls together make one
    // write.
    model->sessionDiscoveryService().refreshOtherTerminalDisplayIfChanged();
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(shown.get(), QSet<SessionStateKey>{shell});
}

TEST_F(AppModelReadingSweepExtras, ASweepOfOneServerRedoesOnlyItsPartOfTheOtherTerminals) {
    const Published<QSet<SessionStateKey>>& shown =
        model->samplingExtras().lastConfirmedOtherTerminalKeys();
    SessionDiscovery& discovery = model->sessionDiscoveryService();
    const SessionStateKey boxShell{box, QStringLiteral("shell"), std::nullopt};
    const SessionStateKey boxAgent{box, QStringLiteral("agent"), std::nullopt};
    const SessionStateKey boxNew{box, QStringLiteral("new"), std::nullopt};
    const SessionStateKey otherShell{other, QStringLiteral("shell"), std::nullopt};
    const SessionStateKey otherAgent{other, QStringLiteral("agent"), std::nullopt};
    for (const SessionStateKey& key : {boxShell, boxAgent, otherShell, otherAgent})
        sampleTail(key);
    // The first call names only this server, yet the terminals of both appear: with no earlier
    // result to build on, every server's part is worked out.
    discovery.refreshOtherTerminalDisplayIfChanged(box);
    EXPECT_EQ(shown.get(), (QSet<SessionStateKey>{boxShell, boxAgent, otherShell, otherAgent}));

    // Giving a session an agent state takes it out of the plain terminals, although its sampled
    // tail remains.
    const auto runAgent = [&](const SessionStateKey& key) {
        pelicarte::testing::SampledValues(model->statusSamplingService())
            .changeStates([&](auto& states) { states.insert(key, AwaitingState::agentBusy); });
    };
    runAgent(boxAgent);
    runAgent(otherAgent);
    sampleTail(boxNew);
    int writes = 0;
    QObject watcher;
    QObject::connect(&shown, &PublishedNotifier::aboutToChange, &watcher, [&] { ++writes; });
    // The other server's part stays as its own last sweep left it.
    discovery.refreshOtherTerminalDisplayIfChanged(box);
    EXPECT_EQ(shown.get(), (QSet<SessionStateKey>{boxShell, boxNew, otherShell, otherAgent}));
    discovery.refreshOtherTerminalDisplayIfChanged(box);
    // The second call for the same server found nothing changed, so two calls made one write.
    EXPECT_EQ(writes, 1);
    discovery.refreshOtherTerminalDisplayIfChanged(other);
    EXPECT_EQ(shown.get(), (QSet<SessionStateKey>{boxShell, boxNew, otherShell}));

    // A change to the saved servers has the next sweep redo every server's part.
    runAgent(otherShell);
    model->savedServersService().addServer(namedServer(QStringLiteral("Third")));
    discovery.refreshOtherTerminalDisplayIfChanged(box);
    EXPECT_EQ(shown.get(), (QSet<SessionStateKey>{boxShell, boxNew}));
    // One write each for this server's sweep, the other server's sweep, and the full redo after
    // the server was added, which dropped the other server's shell.
    EXPECT_EQ(writes, 3);
}

TEST_F(AppModelReadingSweepExtras, DeputyCardsFollowValidAnswersAndGoOnFailure) {
    // The default is a card that no answer contains, so a server without an entry cannot be
    // mistaken for one whose list of cards is empty.
    const auto cards = [&] {
        return model->sessionDirectory().deputyDirectoryCardsByServerId().get().value(
            box, {DeputyDirectoryCard{QStringLiteral("absent"), {}, {}, {}}});
    };
    scripted.reply = [](const QString&) {
        return ScriptedReply::text(QStringLiteral(
            R"([{"name":"Owl","cards":[{"name":"Owl","id":"owl-h","liveness":"live"}]}])"));
    };
    run(model->sessionDiscoveryService().refreshDeputyDirectory(box, service));
    EXPECT_TRUE(model->sessionDiscoveryService().deputyDirectoryRefreshAttempted(box));
    ASSERT_EQ(cards().size(), 1);
    EXPECT_EQ(cards().first().id, QStringLiteral("owl-h"));

    scripted.reply = [](const QString&) { return ScriptedReply::text(QStringLiteral("nope")); };
    run(model->sessionDiscoveryService().refreshDeputyDirectory(box, service));
    EXPECT_EQ(cards().first().id, QStringLiteral("owl-h")) << "an invalid answer keeps the cards";

    // An empty array is a valid answer, so the entry remains with no cards in it. Unlike the
    // malformed answer before it, it does replace what was shown.
    scripted.reply = [](const QString&) { return ScriptedReply::text(QStringLiteral("[]")); };
    run(model->sessionDiscoveryService().refreshDeputyDirectory(box, service));
    EXPECT_TRUE(cards().isEmpty());

    scripted.reply = [](const QString&) { return ScriptedReply::error(SSHError::channelClosed()); };
    // A failed command removes the server's entry altogether, hence the check on the map itself
    // and not on cards().
    run(model->sessionDiscoveryService().refreshDeputyDirectory(box, service));
    EXPECT_FALSE(model->sessionDirectory().deputyDirectoryCardsByServerId().get().contains(box));
}

// Last turns ask once for the conversations of sessions active within 72 h, each id once.
TEST_F(AppModelReadingSweepExtras, LastTurnsAskOncePerConversationWithin72Hours) {
    const QDateTime now = fixture.now;
    const auto session = [&](const char* name, qint64 idleSeconds) {
        TmuxSession s;
        s.name = QString::fromLatin1(name);
        s.lastActivityAt = now.addSecs(-idleSeconds);
        return s;
    };
    // 72 hours are 259200 seconds, so "edge" lies exactly on the limit and still counts, while
    // "old" is one second past it. "twin" shares the conversation of "edge", and "none" has no
    // conversation to ask about.
    pelicarte::testing::listSessions(model->sessionDirectoryService(),
                                     {{box,
                                       {session("edge", 259200), session("old", 259201),
                                        session("twin", 0), session("none", 0)}}});
    SessionTitles& titles = model->sessionTitlesService();
    titles.noteSessionConversation({box, QStringLiteral("edge"), std::nullopt},
                                   QStringLiteral("conv-a"));
    titles.noteSessionConversation({box, QStringLiteral("old"), std::nullopt},
                                   QStringLiteral("conv-old"));
    titles.noteSessionConversation({box, QStringLiteral("twin"), std::nullopt},
                                   QStringLiteral("conv-a"));
    // The owner is noted for "edge" alone, yet it must go with the single request for the
    // conversation that "edge" and "twin" share.
    titles.noteSessionConversationOwner({box, QStringLiteral("edge"), std::nullopt},
                                        QStringLiteral("alice"));
    const QDateTime turn = QDateTime::fromSecsSinceEpoch(1700000100, Qt::UTC);
    scripted.reply = [&](const QString&) {
        // One line per conversation, with the id and the time of the turn in seconds since the
        // epoch, split by a bar.
        return ScriptedReply::text(QStringLiteral("conv-a|1700000100\n"));
    };
    int writes = 0;
    QObject::connect(&titles.lastHumanTurnBySessionId(), &PublishedNotifier::aboutToChange,
                     [&] { ++writes; });

    run(model->sessionDiscoveryService().refreshLastHumanTurns(box, service));
    ASSERT_EQ(scripted.commands.size(), 1);
    EXPECT_EQ(scripted.commands.first(),
              TmuxCommands::lastHumanTurns({{QStringLiteral("conv-a"), QStringLiteral("alice")}}));
    EXPECT_EQ(model->sessionTitles().lastHumanTurnBySessionId().get().value("conv-a"), turn);
    run(model->sessionDiscoveryService().refreshLastHumanTurns(box, service));
    EXPECT_EQ(writes, 1) << "the same time is not written again";
}

TEST_F(AppModelReadingSweepExtras, ChildCountsAndWorkingDirsReplaceOnlyThisServersSlice) {
    const SessionStateKey elsewhere{other, QStringLiteral("far"), std::nullopt};
    // "gone" is not in the coming answer and must lose its count, while the other server's entry
    // must come through unchanged.
    pelicarte::testing::SampledValues(model->statusSamplingService())
        .agentChildCounts({{elsewhere, 4}, {{box, QStringLiteral("gone"), std::nullopt}, 1}});
    pelicarte::testing::SampledValues(model->statusSamplingService())
        .workingDirs({{elsewhere, QStringLiteral("/far")}});
    bool agentListFails = false;
    scripted.reply = [&](const QString& command) {
        if (!isPaneExtras(command))
            return ScriptedReply::text({});
        // The binding and working-dir listings split their fields by the unit separator.
        return ScriptedReply::text(partsOutput(
            {{QStringLiteral(R"([{"status":"running","parent_id":"a1"}])"), agentListFails ? 1 : 0},
             {QStringLiteral("default|main|a1\nkc|side|a2\n").replace('|', QChar(0x1f)), 0},
             {QStringLiteral("default|main|/srv/app\nkc|side|/home/x\n").replace('|', QChar(0x1f)),
              0}}));
    };
    run(model->sessionDiscoveryService().refreshAgentChildCounts(box, service));
    EXPECT_EQ(model->statusSampling().sessionAgentChildCounts().get(),
              (QHash<SessionStateKey, qint64>{{elsewhere, 4},
                                              {{box, QStringLiteral("main"), std::nullopt}, 1}}));
    const QHash<SessionStateKey, QString> dirs{
        {elsewhere, QStringLiteral("/far")},
        {{box, QStringLiteral("main"), std::nullopt}, QStringLiteral("/srv/app")},
        {{box, QStringLiteral("side"), QStringLiteral("kc")}, QStringLiteral("/home/x")}};
    EXPECT_EQ(model->statusSampling().sessionWorkingDirs().get(), dirs);

    // A failed agent list keeps the counts but still refreshes the working directories.
    agentListFails = true;
    // All directories are cleared, the other server's too, so the two found afterwards must come
    // from this run. The two counts are the ones kept from the run before.
    pelicarte::testing::SampledValues(model->statusSamplingService()).workingDirs({});
    run(model->sessionDiscoveryService().refreshAgentChildCounts(box, service));
    EXPECT_EQ(model->statusSampling().sessionAgentChildCounts().get().size(), 2);
    EXPECT_EQ(model->statusSampling().sessionWorkingDirs().get().size(), 2);
}

// The next binding run of a server sends the pane states of its last one, and a pane the server
// kept counts under its binding as before.
TEST_F(AppModelReadingSweepExtras, ABindingRunSendsTheLastRunsPaneStates) {
    const QString state = QStringLiteral("41.%1.100.claude");
    const QString keeping = TmuxCommands::paneExtras(state);
    scripted.reply = [&](const QString& command) {
        // In the first round the binding is spelled out as a1. Once the pane state has been sent
        // back, the server answers "=" in its place, and the step has to reuse the a1 it
        // remembers.
        const QString id = QLatin1String(command == keeping ? "=" : "a1");
        if (isPaneExtras(command) || command == keeping)
            return ScriptedReply::text(
                partsOutput({{QStringLiteral(R"([{"status":"running","parent_id":"a1"}])"), 0},
                             {QStringList{"default", "main", id, state}.join(QChar(0x1f)), 0},
                             {{}, 0}}));
        return ScriptedReply::text({});
    };
    const QHash<SessionStateKey, qint64> counted{{{box, QStringLiteral("main"), std::nullopt}, 1}};
    for (int round = 0; round < 2; ++round) {
        // The counts are emptied before each round, so the second round cannot pass on what the
        // first one left.
        pelicarte::testing::SampledValues(model->statusSamplingService()).agentChildCounts({});
        run(model->sessionDiscoveryService().refreshAgentChildCounts(box, service));
        EXPECT_EQ(model->statusSampling().sessionAgentChildCounts().get(), counted) << round;
    }
    // Two runs but one such command: the first run had no earlier states to send.
    EXPECT_EQ(scripted.sent(keeping), 1);
}

// An opened file's download as a step whose answer is not looked at.
QCoro::Task<void> downloadStep(AppModel& model, std::shared_ptr<SSHConnection> connection) {
    // The model is used only to start the download and nothing touches it after the wait, which
    // matters because the caller frees it in between. The connection is moved into the call, so
    // the download does not depend on the caller to keep it.
    co_await model.readingPaths().downloadRemoteFile(std::move(connection),
                                                     QStringLiteral("/srv/notes.txt"), {});
}

// A model destroyed while a sweep or download step waits for its server does nothing more: it
// sends no later command and writes nothing into the freed model.
TEST_F(AppModelReadingSweepExtras, AModelDestroyedWhileAStepWaitsDoesNothingMore) {
    struct Case {
        const char* name;
        std::function<bool(const QString&)> hold;
        std::function<QCoro::Task<void>(AppModel&, const TmuxService&)> step;
    };
    // Holds whatever is sent, for steps that are to be stopped at their very first command.
    const auto every = [](const QString&) { return true; };
    const QList<Case> cases{
        {"deputy-directory", every,
         [&](AppModel& m, const TmuxService& s) {
             return m.sessionDiscoveryService().refreshDeputyDirectory(box, s);
         }},
        {"last-turns", every,
         [&](AppModel& m, const TmuxService& s) {
             return m.sessionDiscoveryService().refreshLastHumanTurns(box, s);
         }},
        {"child-counts", isPaneExtras,
         [&](AppModel& m, const TmuxService& s) {
             return m.sessionDiscoveryService().refreshAgentChildCounts(box, s);
         }},
        {"download", [](const QString& command) { return command.contains("wc -c"); },
         [&](AppModel& m, const TmuxService&) {
             return downloadStep(m, std::make_shared<ScriptedServer::Connection>(scripted));
         }},
    };
    // Every command succeeds, so a step that went on after the model was gone would have something
    // to go on with, such as a size of 12 for the download.
    scripted.reply = [](const QString& command) {
        if (isPaneExtras(command))
            return ScriptedReply::text(partsOutput(
                {{QStringLiteral("[]"), 0},
                 {QStringLiteral("default|main|a1\n").replace('|', QChar(0x1f)), 0},
                 {QStringLiteral("default|main|/srv\n").replace('|', QChar(0x1f)), 0}}));
        if (command.contains("wc -c"))
            return ScriptedReply::text(QStringLiteral("12"));
        return ScriptedReply::text(QStringLiteral(
            R"([{"name":"Owl","cards":[{"name":"Owl","id":"owl-h","liveness":"live"}]}])"));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model = &fixture.make();
        TmuxSession session;
        session.name = QStringLiteral("edge");
        // Active right now and given a conversation below, so that the last turns step has
        // something to ask. Otherwise it could end without sending a command, and the wait for one
        // would fail.
        session.lastActivityAt = fixture.now;
        pelicarte::testing::listSessions(model->sessionDirectoryService(), {{box, {session}}});
        model->sessionTitlesService().noteSessionConversation(
            {box, QStringLiteral("edge"), std::nullopt}, QStringLiteral("conv-a"));
        scripted.commands.clear();
        scripted.hold = c.hold;
        QCoro::Task<void> step = c.step(*model, service);
        ASSERT_TRUE(waitUntil([&] { return !scripted.commands.isEmpty(); }));
        // Proves that the step is really suspended on the held answer; a finished step would make
        // the rest of the check meaningless.
        ASSERT_FALSE(step.isReady());
        const qsizetype sentBefore = scripted.commands.size();
        // The order matters: the command count is taken first, then the model is destroyed, and
        // only then is the answer released, so the step resumes with its model already gone.
        fixture.model.reset();
        model = nullptr;
        scripted.release();
        // The step still has to finish, not hang, and only then can the number of commands show
        // that it sent nothing more.
        ASSERT_TRUE(waitUntil([&] { return step.isReady(); }));
        EXPECT_EQ(scripted.commands.size(), sentBefore) << "nothing is sent for a destroyed model";
    }
}

} // namespace app_model_reading_sweep_extras_test
