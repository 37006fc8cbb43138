/*
 * Checks the rules that turn per-server conversation listings into one pool, one published list, a
 * nested tree and a bulk recovery run. The fixture puts a hand-driven sleeper and a scripted
 * server into the dependencies before it makes the model, so pauses and connections are under the
 * test's control. Tests seed listings, live sessions and parent links straight into the model's
 * services and then read back the result, with an explicit rebuild where the published list or the
 * tree is examined. The bulk tests drain ready work, then advance or cancel the pause.
 */
#include "../model/ManualSleeper.h"
#include "../model/ScriptedServer.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/detached/DetachedRecovering.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/StaleSnapshots.h"
#include "PelicarteKit/recovery/SessionRecovery.h"

#include "support/model/AppModelFixture.h"
#include "support/model/DetachedListing.h"
#include "support/model/ListedSessions.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace std::chrono_literals;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::listDetachedClaude;
using pelicarte::testing::ManualSleeper;
using pelicarte::testing::namedServer;
using pelicarte::testing::runTask;
using pelicarte::testing::saveServers;
using pelicarte::testing::ScriptedServer;

namespace app_model_detached_pool_test {

// Conversation ids long enough for the live correlation (which needs at least 8 characters).
QString conversation(const QString& name) {
    // A one-letter name completes an eight-character first group: "x" gives
    // "x0000000-aaaa-bbbb-cccc-dddddddddddd". The tests read the letter back with left(1).
    return name + QStringLiteral("0000000-aaaa-bbbb-cccc-dddddddddddd");
}

KCRScriptParser::Entry entry(const QString& name, const QString& title = QStringLiteral("Task"),
                             std::optional<QString> subtitle = std::nullopt,
                             AgentKind kind = AgentKind::claude) {
    KCRScriptParser::Entry made;
    made.sessionId = conversation(name);
    made.title = title;
    made.subtitle = std::move(subtitle);
    made.agentKind = kind;
    return made;
}

// A live session that runs the conversation, as a recovery names it.
TmuxSession runningRecovered(const QString& name, std::optional<QString> socket) {
    TmuxSession session;
    // The session carries no more of the conversation id than these eight characters: "y" becomes
    // "recover-y0000000".
    session.name = QStringLiteral("recover-") + conversation(name).left(8);
    session.socketName = std::move(socket);
    session.currentCommand = QStringLiteral("claude");
    return session;
}

class AppModelDetachedPoolTest : public ::testing::Test {
protected:
    AppModelDetachedPoolTest() {
        // The sleeper and the scripted server must be in the dependencies before make() builds the
        // model from them.
        fixture.dependencies.loopSleep = sleeper.sleeping();
        scripted.install(fixture);
        model = &fixture.make();
        // The saved order A, B, C is the order the expectations below start from when servers
        // compete.
        saveServers(model->savedServersService(), {a, b, c});
    }
    // Pending work is drained here because the members it may use are destroyed after TearDown.
    void TearDown() override { ManualSleeper::drain(); }

    void listClaude(const QHash<QUuid, QList<KCRScriptParser::Entry>>& byServer) {
        listDetachedClaude(model->detachedConversationsService(), byServer);
    }
    // The pool as "<conversation name>@<server name>".
    QStringList pool() const {
        QStringList shown;
        for (const DetachedConversationRef& ref :
             model->detachedConversationsService().detachedConversationSearchPool())
            shown.append(ref.entry.sessionId.left(1) + QLatin1Char('@') + nameOf(ref.serverId));
        return shown;
    }

    QString nameOf(const QUuid& id) const {
        for (const Server* server : {&a, &b, &c})
            if (server->id == id)
                return server->displayName;
        // An id outside the three fixture servers gives an empty name, so a conversation of a
        // removed server shows in the pool as "w@".
        return {};
    }

    AppModelFixture fixture;
    // Members are initialised in declaration order, so the sleeper has to stay below the fixture
    // whose clock it takes.
    ManualSleeper sleeper{fixture.now};
    ScriptedServer scripted;
    Server a = namedServer(QStringLiteral("A"));
    Server b = namedServer(QStringLiteral("B"));
    Server c = namedServer(QStringLiteral("C"));
    AppModel* model = nullptr;
};

TEST_F(AppModelDetachedPoolTest, EntriesWorthShowing) {
    // Three rows drop out, each for its own reason: a has a DONE title despite the leading spaces,
    // c has an sdk-cli entry in its subtitle, and d is already open. "Undo the migration" stays,
    // as does the plain row e.
    const QList<KCRScriptParser::Entry> entries{
        entry("a", QStringLiteral("  DONE: shipped")),
        entry("b", QStringLiteral("Undo the migration")),
        entry("c", QStringLiteral("Scripted run"), QStringLiteral("2 hours ago · entry: sdk-cli")),
        entry("d"),
        entry("e"),
    };
    // The open id is in upper case while the entry's id is in lower case, so d drops out only if
    // the match ignores case.
    const QSet<QString> open{conversation("d").toUpper()};
    QStringList kept;
    for (const KCRScriptParser::Entry& shown :
         DetachedConversations::visibleDetachedEntries(entries, open))
        kept.append(shown.sessionId.left(1));
    EXPECT_EQ(kept, (QStringList{"b", "e"}));
}

TEST_F(AppModelDetachedPoolTest, CopiesCollapseToTheEarliestStandingCopy) {
    // Rows are taken one per server in turn. The first pass gives x from A and y from B; the
    // second finds y on A and x on B, both already taken.
    listClaude({{a.id, {entry("x"), entry("y")}}, {b.id, {entry("y"), entry("x")}}});
    EXPECT_EQ(pool(), (QStringList{"x@A", "y@B"}));

    // A unavailable (its refresh refused, its list kept): B's rows come first in each pass, yet
    // x still stands first on A.
    scripted.connectFailure = std::make_exception_ptr(SSHError::channelClosed());
    // The refused refresh is what marks A as unavailable. Its rows remain, so the passes now run B
    // then A: y@B, x@A, and then two duplicates.
    runTask(model->detachedConversationsService().refreshDetachedClaudeSessions(a.id));
    ASSERT_TRUE(model->detachedConversationsService().refreshFailedServerIds().contains(a.id));
    EXPECT_EQ(pool(), (QStringList{"y@B", "x@A"}));
    scripted.connectFailure = nullptr;

    // Duplicates ignore letter case; a server no longer saved comes after the saved ones; other
    // agent kinds follow a server's Claude Code rows.
    KCRScriptParser::Entry shouting = entry("x");
    shouting.sessionId = shouting.sessionId.toUpper();
    const QUuid gone = QUuid::createUuid();
    // This listing replaces the earlier one, so A has no rows left. The first pass takes X from B
    // and skips the removed server's x as a duplicate.
    listClaude({{b.id, {shouting, entry("z")}}, {gone, {entry("x"), entry("w")}}});
    model->detachedConversationsService().noteAgentListing(
        b.id, {entry("v", "Codex", std::nullopt, AgentKind::codex)});
    // The second pass gives z@B and w@, and the third reaches v, which stands behind B's two other
    // rows. The surviving copy keeps its own spelling, hence the capital X.
    QStringList expected{"X@B", "z@B", "w@", "v@B"};
    EXPECT_EQ(pool(), expected);

    // A conversation running live on its server leaves the pool.
    pelicarte::testing::listSessions(model->sessionDirectoryService(),
                                     {{b.id, {runningRecovered("z", {})}}});
    expected.removeAll(QStringLiteral("z@B"));
    EXPECT_EQ(pool(), expected);
}

TEST_F(AppModelDetachedPoolTest, PublishedListIsCappedAndWrittenOnlyOnChange) {
    // 201 conversations, one a minute older than the one before, spread over two servers.
    QList<KCRScriptParser::Entry> onA;
    QList<KCRScriptParser::Entry> onB;
    // Even numbers go to A and odd ones to B, so A lists 101 conversations and B 100. Neither
    // server exceeds the cap of 200 alone; the merged list does.
    for (int i = 0; i < 201; ++i) {
        KCRScriptParser::Entry made = entry(QString::number(i % 10), QStringLiteral("T%1").arg(i),
                                            QStringLiteral("%1 minutes ago · 2 msgs").arg(i));
        // The id made from i % 10 would repeat after ten rows and collapse as copies, so each row
        // gets an id of its own.
        made.sessionId = QStringLiteral("conv-%1").arg(i);
        (i % 2 ? onB : onA).append(made);
    }
    listClaude({{a.id, onA}, {b.id, onB}});
    model->detachedConversationsService().rebuildDetachedClaudeSessions();
    const DetachedConversations& detached = model->detachedConversationsService();
    // The cap cuts the list but not the total. T0 first and T199 last show that both servers are
    // merged by age and that the oldest row, T200, is the one left out.
    ASSERT_EQ(detached.detachedClaudeSessions().get().size(), 200);
    EXPECT_EQ(detached.detachedClaudeSessionsTotal().get(), 201);
    EXPECT_EQ(detached.detachedClaudeSessions().get().first().entry.title, QStringLiteral("T0"));
    EXPECT_EQ(detached.detachedClaudeSessions().get().last().entry.title, QStringLiteral("T199"));

    int writes = 0;
    // Subscribing delivers the current value at once, which accounts for the single write. The
    // rebuild that follows produces an equal list and must not write again.
    model->detachedConversationsService().detachedClaudeSessions().subscribe(
        model, [&](const auto&) { ++writes; });
    model->detachedConversationsService().rebuildDetachedClaudeSessions();
    EXPECT_EQ(writes, 1) << "only the first value, delivered on subscribing";
}

// The orderings used when copies of one conversation compete, as one table.
TEST_F(AppModelDetachedPoolTest, ServerOrderAndChoiceAmongCopies) {
    const QList<QUuid> abc{a.id, b.id, c.id};
    struct OrderCase {
        QSet<QUuid> unavailable;
        QList<QUuid> expected;
    };
    // Unavailable servers move to the end and both groups keep their relative order: without b,
    // the order a, b, c becomes a, c, b. When all three are unavailable the order stays as it was.
    for (const OrderCase& row : QList<OrderCase>{{{b.id}, {a.id, c.id, b.id}},
                                                 {{a.id, b.id, c.id}, abc},
                                                 {{}, abc},
                                                 {{a.id}, {b.id, c.id, a.id}}})
        EXPECT_EQ(DetachedConversations::serverOrderPreferringAvailable(abc, row.unavailable),
                  row.expected);

    const DetachedConversationRef onB{b.id, entry("x")};
    const DetachedConversationRef onC{c.id, entry("x")};
    const DetachedConversationRef secondOnC{c.id, entry("y")};
    const DetachedConversationRef elsewhere{QUuid::createUuid(), entry("x")};
    const DetachedConversationRef fallback{a.id, entry("q")};
    struct ChoiceCase {
        QList<DetachedConversationRef> candidates;
        QList<QUuid> order;
        DetachedConversationRef expected;
    };
    // The server order decides first: a has no candidate in the first row, so c wins over b. Two
    // candidates on one server keep their candidate order, as secondOnC shows. If no candidate's
    // server is in the order, the first candidate wins, and an empty list gives the fallback.
    for (const ChoiceCase& row : QList<ChoiceCase>{
             {{onB, onC}, {a.id, c.id, b.id}, onC},
             {{onB, secondOnC, onC}, {c.id, b.id}, secondOnC},
             {{elsewhere, onB}, {a.id}, elsewhere},
             {{}, abc, fallback},
         })
        EXPECT_EQ(DetachedConversations::preferredDetachedRef(row.candidates, row.order, fallback),
                  row.expected);

    // The copy to recover: the first available saved server that lists it, same agent kind only.
    listClaude({{a.id, {entry("x", "on A")}}, {c.id, {entry("x", "on C")}}});
    model->detachedConversationsService().noteAgentListing(
        b.id, {entry("x", "codex", std::nullopt, AgentKind::codex)});
    // B is asked for, yet B lists x under another agent kind only, so its row does not count as a
    // copy and the search goes on to A.
    const DetachedConversationRef asked{b.id, entry("x")};
    EXPECT_EQ(model->detachedConversationsService().bestAvailableDetachedRef(asked).serverId, a.id);
    // A stale snapshot is enough to make A unavailable here, without a failed refresh, and the
    // choice moves on to C.
    model->staleSnapshotsService().noteStaleSince(a.id, fixture.now);
    EXPECT_EQ(model->detachedConversationsService().bestAvailableDetachedRef(asked).serverId, c.id);
    listClaude({});
    EXPECT_EQ(model->detachedConversationsService().bestAvailableDetachedRef(asked), asked)
        << "no copy listed any more";
}

TEST_F(AppModelDetachedPoolTest, NestingFollowsTheServersParentLinks) {
    // Taken one per server in turn, the rows are p, m, k, g, o. Moving k under p leaves the
    // expected p, m, g, o at the top.
    listClaude({{a.id, {entry("p"), entry("k"), entry("g"), entry("o")}}, {b.id, {entry("m")}}});
    // The map runs from child to parent. The link from g to k is valid, but k is itself nested,
    // and the tree goes one level deep.
    model->detachedConversationsService().noteParentLinks(
        a.id, {{conversation("k"), conversation("p")},
               {conversation("g"), conversation("k")},
               {conversation("o"), conversation("missing")}});
    model->detachedConversationsService().rebuildDetachedClaudeSessions();
    QStringList shape;
    for (const auto& node : model->detachedConversationsService().detachedNodes()) {
        QString text = node.item.entry.sessionId.left(1);
        for (const DetachedConversationRef& child : node.children)
            text += QLatin1Char('>') + child.entry.sessionId.left(1);
        shape.append(text);
    }
    // A grandchild and a child whose parent is not listed stand at the top.
    EXPECT_EQ(shape, (QStringList{"p>k", "m", "g", "o"}));
}

// A recovery that notes each title asked with the bulk progress then, and opens all but "Z".
class NotedRecovery final : public DetachedRecovering {
public:
    // The services are held by reference and read during the run, so they must outlive this
    // object.
    explicit NotedRecovery(const DetachedConversations& conversations)
        : m_conversations(conversations) {}

    // The counter is read at the moment of asking, so progress shows how many conversations were
    // finished before this one. An empty result stands for a recovery that failed; "Z" takes that
    // path.
    QCoro::Task<std::optional<QString>> recoverDetachedConversation(DetachedConversationRef ref,
                                                                    std::optional<QUuid>) override {
        asked.append(ref.entry.title);
        progress.append(m_conversations.bulkRecoverCompleted().get());
        if (ref.entry.title == QStringLiteral("Z"))
            co_return std::nullopt;
        co_return QStringLiteral("recover-new");
    }

    QList<QString> asked;
    QList<qint64> progress;

private:
    const DetachedConversations& m_conversations;
};

TEST_F(AppModelDetachedPoolTest, BulkRecoveryPacesCountsAndReports) {
    // Three conversations at 1 s: a pause before the second and the third only.
    listClaude({{a.id, {entry("x", "X"), entry("y", "Y"), entry("z", "Z")}}});
    // Y already runs live on the socket "kc", so the run should report that session instead of
    // asking for a recovery.
    pelicarte::testing::listSessions(model->sessionDirectoryService(),
                                     {{a.id, {runningRecovered("y", QStringLiteral("kc"))}}});
    NotedRecovery recovery(model->detachedConversationsService());
    const QList<DetachedConversationRef> refs{
        {a.id, entry("x", "X")}, {a.id, entry("y", "Y")}, {a.id, entry("z", "Z")}};
    std::optional<BulkRecoverResult> result;
    TaskHandle running = TaskHandle::start([&](CancellationToken) -> QCoro::Task<void> {
        result = co_await model->detachedConversationsService().bulkRecoverDetachedConversations(
            refs, recovery, 1s);
    });
    // After this drain the run is waiting in its first pause, which makes the in-flight flag and
    // the total observable.
    ManualSleeper::drain();
    EXPECT_TRUE(model->detachedConversationsService().bulkRecoverInFlight().get());
    EXPECT_EQ(model->detachedConversationsService().bulkRecoverTotal().get(), 3);
    // The refusal comes back as a default result at once, and the NotedRecovery it shares with the
    // first run is not asked, as the list of titles checked later confirms.
    const auto refused = runTask(
        model->detachedConversationsService().bulkRecoverDetachedConversations(refs, recovery, 0s));
    EXPECT_EQ(refused, BulkRecoverResult{}) << "a second run while one runs";
    // The number of steps is bounded, so a run that does not finish fails at the assertion on
    // result instead of looping on. Two advances cover the two pauses.
    for (int step = 0; step < 4 && !result; ++step)
        sleeper.advance(1s);
    ASSERT_TRUE(result);
    EXPECT_EQ(std::count(sleeper.requested.cbegin(), sleeper.requested.cend(), 1s), 2)
        << "a pause before the second and the third only";
    EXPECT_EQ(recovery.asked, (QList<QString>{"X", "Z"})) << "the live one is not recovered again";
    // Z is asked when two are complete: X was recovered, and Y counts as done although it was not
    // asked for.
    EXPECT_EQ(recovery.progress, (QList<qint64>{0, 2}));
    // X carries the name returned by the recovery and no socket, while Y carries its live
    // session's name and socket. Both are reported as opened, in the order of refs.
    EXPECT_EQ(
        result->opened,
        (QList<SessionNavigationTarget>{
            {a.id, QStringLiteral("recover-new"), std::nullopt, QStringLiteral("X")},
            {a.id, runningRecovered("y", {}).name, QStringLiteral("kc"), QStringLiteral("Y")}}));
    EXPECT_EQ(result->failedTitles, QStringList{"Z"});
    EXPECT_EQ(scripted.connects, 1) << "the one server touched is listed again";
    EXPECT_FALSE(model->detachedConversationsService().bulkRecoverInFlight().get());
    // The counters go back to zero when the run ends, so the outcome has to be read from the
    // result.
    EXPECT_EQ(model->detachedConversationsService().bulkRecoverCompleted().get(), 0);
}

TEST_F(AppModelDetachedPoolTest, CancelledPauseEndsTheRunWithoutRefreshing) {
    // Both conversations are live, so the run can count them without a recovery, and a connection
    // could come only from the final refresh.
    pelicarte::testing::listSessions(
        model->sessionDirectoryService(),
        {{a.id, {runningRecovered("x", {}), runningRecovered("y", {})}}});
    const QList<DetachedConversationRef> refs{{a.id, entry("x", "X")}, {a.id, entry("y", "Y")}};
    std::optional<BulkRecoverResult> result;
    // The scope gets a copy of this token. Cancelling through the local one reaches the run, so
    // copies share their state.
    const CancellationToken cancel;
    TaskHandle running = TaskHandle::start([&](CancellationToken) -> QCoro::Task<void> {
        result = co_await model->detachedConversationsService().bulkRecoverDetachedConversations(
            refs, model->sessionRecoveryService(), 1s,
            AppModelTaskScope().withCancellation(cancel));
    });
    ManualSleeper::drain();
    // x is counted and the run now waits in the pause before y.
    EXPECT_EQ(model->detachedConversationsService().bulkRecoverSucceeded().get(), 1);
    // The clock is not advanced, so it is the cancellation that ends the pause. The run still
    // returns a result, holding the one conversation opened before it.
    cancel.cancel();
    ManualSleeper::drain();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->opened.size(), 1);
    EXPECT_EQ(model->detachedConversationsService().bulkRecoverSucceeded().get(), 0);
    EXPECT_EQ(model->detachedConversationsService().bulkRecoverTotal().get(), 0);
    EXPECT_FALSE(model->detachedConversationsService().bulkRecoverInFlight().get());
    // A run that goes to its end lists the touched server again; a cancelled one skips that step,
    // though x was opened on it.
    EXPECT_EQ(scripted.connects, 0) << "no server is refreshed";
}

} // namespace app_model_detached_pool_test
