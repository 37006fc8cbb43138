/*
 * Drives GroupSessionsModel over the real features and compares the row signals it sends, written
 * out as text, with the expected ones. CardsOfAWorkspace holds the features, and its helpers write
 * listings, sampled states and workspace items through the services. Those writes reach the model
 * only through the event loop, so a test writes, calls settleCards and then reads the log that
 * logSignals fills. Beyond the table of single changes, the tests cover what a card's roles carry,
 * which changes cause a sync, and a model that hears samples directly.
 */
#include "PelicarteKit/sessionrows/GroupSessionsModel.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/sessiongroups/SessionGroups.h"
#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"
#include "PelicarteKit/viewing/SessionViewing.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>

namespace pelicarte {
namespace {

using Source = GroupSessionsModel::Source;

// The sampling tells of its writes a turn later, and the model follows a turn after that.
void settleCards() {
    // That chain takes two turns; the third gives a surplus signal time to show up in the log and
    // fail the comparison.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Kept at namespace scope because a Qt message handler is a plain function pointer and cannot
// capture a list of the test's own.
QStringList testerComplaints;

// Keeps warnings and worse, the level at which the model tester is set to report. Nothing is
// passed on to the previous handler, so messages are not printed while this one is installed.
void keepComplaint(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg)
        testerComplaints << message;
}

// What the model told its views, one line per signal: "insert 1", "remove 0-1", "move 2 to 0",
// "change 1 ref,state".
QStringList* logSignals(const GroupSessionsModel& model) {
    // The list belongs to the model and is deleted when the model is destroyed, so a caller must
    // neither delete it nor read it after that.
    auto* const lines = new QStringList;
    const auto range = [](int first, int last) {
        return first == last ? QString::number(first)
                             : QStringLiteral("%1-%2").arg(first).arg(last);
    };
    QObject::connect(&model, &QObject::destroyed, [lines] { delete lines; });
    QObject::connect(
        &model, &QAbstractItemModel::rowsInserted, &model,
        [=](const QModelIndex&, int first, int last) { *lines << "insert " + range(first, last); });
    QObject::connect(
        &model, &QAbstractItemModel::rowsRemoved, &model,
        [=](const QModelIndex&, int first, int last) { *lines << "remove " + range(first, last); });
    // Qt gives the destination as the row before which the moved rows land, counted before the
    // move. Moving the last of three rows to the front reads "move 2 to 0"; moving the first to
    // the end would read "move 0 to 3".
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, &model,
                     [=](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                         *lines << "move " + range(first, last) + " to " + QString::number(to);
                     });
    // Role names are joined in the order the model sends them, so the expected lines fix that
    // order too. The model is captured by reference to look the names up, and as the connection's
    // context it ends the connection when it goes.
    QObject::connect(
        &model, &QAbstractItemModel::dataChanged, &model,
        [=, &model](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
            QStringList changed;
            for (const int role : roles)
                changed << QString::fromLatin1(model.roleNames().value(role));
            *lines << "change " + range(top.row(), bottom.row()) + " " + changed.join(",");
        });
    return lines;
}

// A saved server listing "a" to "d", a workspace holding "a", "b" and "c", and the real features
// around them. "b" works, the others wait, "a" the most recently active.
struct CardsOfAWorkspace {
    // The creation time must be set before the first listing, which uses it for all four sessions.
    // "d" is listed but not filed, so it shows in the waiting group and not in the workspace.
    // Settling at the end lets a test start with no notices queued.
    CardsOfAWorkspace() : model(fixture.make()) {
        server = testing::namedServer(QStringLiteral("box"));
        testing::saveServers(model.savedServersService(), {server});
        created = fixture.now.addDays(-1);
        list(created);
        setState("a", AwaitingState::agentReady);
        setState("b", AwaitingState::agentBusy);
        setState("c", AwaitingState::agentReady);
        setState("d", AwaitingState::agentReady);
        workspace = model.workspaceListService().addWorkspace(QStringLiteral("Project"));
        file({"a", "b", "c"});
        settleCards();
    }

    // Lists the four sessions, "b" created at bCreated.
    void list(const QDateTime& bCreated) {
        QList<TmuxSession> listed;
        int minutesAgo = 0;
        for (const QString name : {"a", "b", "c", "d"}) {
            TmuxSession session;
            session.name = name;
            session.createdAt = name == QStringLiteral("b") ? bCreated : created;
            // "a" gets 60 seconds ago, "b" 120, "c" 180 and "d" 240. Listing again repeats the
            // same times while fixture.now stands still, so only the creation time of "b" can
            // differ.
            session.lastActivityAt = fixture.now.addSecs(-60 * ++minutesAgo);
            listed.append(session);
        }
        testing::listSessions(model.sessionDirectoryService(), {{server.id, listed}});
    }

    // Without a server id the state goes to the saved server; the case about another server passes
    // its own.
    void setState(const QString& name, AwaitingState state, QUuid serverId = {}) {
        testing::SampledValues(model.statusSamplingService()).changeStates([&](auto& states) {
            states.insert({serverId.isNull() ? server.id : serverId, name, std::nullopt}, state);
        });
    }

    void file(const QStringList& names) {
        // Works on a copy and writes the whole list back. A workspace must already exist, since
        // first() needs a non-empty list.
        QList<Workspace> workspaces = model.workspaceList().workspaces().get();
        workspaces.first().items.clear();
        for (const QString& name : names) {
            WorkspaceItem item;
            // Each filing makes new item ids, yet sessions filed again under the same names keep
            // their rows, so a row cannot be tied to the item's id.
            item.id = QUuid::createUuid();
            item.serverId = server.id;
            item.tmuxSessionName = name;
            workspaces.first().items.append(item);
        }
        model.workspaceListService().replaceWorkspaces(workspaces);
    }

    // Leaves out the sample facets, so a state change is reported as "ref,state" with no sample
    // role.
    GroupSessionsModel::Sources sources() {
        return {model.sessionGroups(), model.sessionGroupChanges()};
    }

    static QStringList shown(const GroupSessionsModel& cards) {
        QStringList names;
        for (int i = 0; i < cards.rowCount(); ++i)
            names << cards.data(cards.index(i), Qt::DisplayRole).toString();
        return names;
    }

    // Must stay declared before model: members are initialised in declaration order, and model is
    // bound to what fixture.make() returns.
    testing::AppModelFixture fixture;
    AppModel& model;
    Server server;
    QDateTime created;
    QUuid workspace;
};

// waitingGroup selects the waiting group in place of the workspace as the model's source. rows is
// what is shown afterwards, and signalLines holds the expected log in the order it was sent.
struct CardChange {
    const char* what;
    bool waitingGroup;
    std::function<void(CardsOfAWorkspace&)> change;
    QStringList rows;
    QStringList signalLines;
};

// The model reports each change as the fewest row signals, a row changing only when its session's
// sampled state did.
TEST(GroupSessionsModelTest, ReportsEachChangeAsTheCardsThatChanged) {
    using T = CardsOfAWorkspace;
    // A session recreated under its name is a different card: "b" listed with a creation time an
    // hour later gives a remove and an insert at row 1. In the waiting group a question outranks
    // plain waiting, so "c" moves ahead of "a"; the move is sent first, and the change then names
    // the new row 0.
    const QList<CardChange> cases = {
        {"a session takes another state",
         false,
         [](T& t) { t.setState("b", AwaitingState::agentAwaitingDecision); },
         {"a", "b", "c"},
         {"change 1 ref,state"}},
        {"a session is filed",
         false,
         [](T& t) {
             t.file({"a", "b", "c", "d"});
         },
         {"a", "b", "c", "d"},
         {"insert 3"}},
        {"a session leaves",
         false,
         [](T& t) {
             t.file({"a", "c"});
         },
         {"a", "c"},
         {"remove 1"}},
        {"two neighbours leave", false, [](T& t) { t.file({"c"}); }, {"c"}, {"remove 0-1"}},
        {"the items reorder",
         false,
         [](T& t) {
             // One move of "c" is enough; "a" and "b" shift down without signals of their own.
             t.file({"c", "a", "b"});
         },
         {"c", "a", "b"},
         {"move 2 to 0"}},
        {"a session is recreated under its name",
         false,
         [](T& t) { t.list(t.created.addSecs(3600)); },
         {"a", "b", "c"},
         {"remove 1", "insert 1"}},
        {"a session is filed twice",
         false,
         [](T& t) {
             // A session gets one card, at the first place it is filed, so the second "a" adds
             // nothing.
             t.file({"a", "b", "c", "a"});
         },
         {"a", "b", "c"},
         {}},
        {"another server's session of the same name changes",
         false,
         [](T& t) { t.setState("b", AwaitingState::agentReady, QUuid::createUuid()); },
         {"a", "b", "c"},
         {}},
        {"the workspace is deleted",
         false,
         [](T& t) { t.model.workspaceListService().deleteWorkspace(t.workspace); },
         {},
         {"remove 0-2"}},
        {"a session starts waiting",
         true,
         [](T& t) { t.setState("b", AwaitingState::agentReady); },
         {"a", "b", "c", "d"},
         {"insert 1"}},
        {"a session stops waiting",
         true,
         [](T& t) { t.setState("a", AwaitingState::agentBusy); },
         {"c", "d"},
         {"remove 0"}},
        {"a waiting session is asked a question",
         true,
         [](T& t) { t.setState("c", AwaitingState::agentAwaitingDecision); },
         {"c", "a", "d"},
         {"move 1 to 0", "change 0 ref,state"}},
    };
    for (const CardChange& cardChange : cases) {
        SCOPED_TRACE(cardChange.what);
        // Fresh features for each case keep one change from leaking into the next. Being declared
        // before cards, they also outlive the model that reads from them.
        T t;
        GroupSessionsModel cards(cardChange.waitingGroup
                                     ? Source::group(PseudoWorkspaceKind::waitingForYou)
                                     : Source::workspace(t.workspace),
                                 t.sources());
        // Nothing is settled after the model is built, so the constructor itself must have filled
        // the rows.
        ASSERT_EQ(T::shown(cards), cardChange.waitingGroup ? QStringList({"a", "c", "d"})
                                                           : QStringList({"a", "b", "c"}));
        testerComplaints.clear();
        // Only EXPECT checks stand between here and the restoring call: a failed ASSERT would
        // return from the test and leave keepComplaint installed.
        const QtMessageHandler previous = qInstallMessageHandler(keepComplaint);
        {
            // The inner block destroys the tester before the old handler returns, so whatever it
            // reports is collected.
            QAbstractItemModelTester tester(
                &cards, QAbstractItemModelTester::FailureReportingMode::Warning);
            const QStringList* const lines = logSignals(cards);
            cardChange.change(t);
            settleCards();
            EXPECT_EQ(lines->join("; ").toStdString(),
                      cardChange.signalLines.join("; ").toStdString());
        }
        qInstallMessageHandler(previous);
        EXPECT_EQ(T::shown(cards), cardChange.rows);
        EXPECT_TRUE(testerComplaints.isEmpty()) << testerComplaints.join("\n").toStdString();
    }
}

// Two samples change their two rows, each once; a row's roles carry its card's reference.
TEST(GroupSessionsModelTest, ARowCarriesItsCardsReference) {
    CardsOfAWorkspace t;
    GroupSessionsModel cards(Source::workspace(t.workspace), t.sources());
    // Both writes fall before one settling, and rows 0 and 2 are not neighbours, so they are
    // reported as two separate changes with "b" untouched between them.
    const QStringList* const lines = logSignals(cards);
    t.setState("a", AwaitingState::agentBusy);
    t.setState("c", AwaitingState::agentAwaitingDecision);
    settleCards();
    EXPECT_EQ(lines->join("; ").toStdString(), "change 0 ref,state; change 2 ref,state");

    const QModelIndex c = cards.index(2);
    // The reference holds the state as well, so it has to be renewed along with the state role, or
    // the two would disagree.
    const SessionRef ref = cards.data(c, GroupSessionsModel::refRole).value<SessionRef>();
    EXPECT_EQ(ref.sessionName, "c");
    EXPECT_EQ(ref.state, AwaitingState::agentAwaitingDecision);
    EXPECT_EQ(cards.data(c, GroupSessionsModel::stateRole).value<AwaitingState>(),
              AwaitingState::agentAwaitingDecision);
    EXPECT_EQ(cards.data(c, GroupSessionsModel::identityRole).toString(), ref.cardIdentity());
}

// Typing in a session rewrites the recently used list every second: the recently used group's
// cards follow it, a workspace's, which are worked out without it, are not worked out again.
TEST(GroupSessionsModelTest, TypingRedoesTheRecentlyUsedGroupAndNoWorkspace) {
    CardsOfAWorkspace t;
    GroupSessionsModel workspace(Source::workspace(t.workspace), t.sources());
    GroupSessionsModel recents(Source::group(PseudoWorkspaceKind::recentlyUsed), t.sources());
    // Lets anything left from building the models finish before the counters are connected.
    settleCards();
    int workspaceSyncs = 0;
    int recentSyncs = 0;
    // Counts syncs because row signals could not tell a sync that found nothing to change from one
    // that did not run.
    QObject::connect(&workspace, &GroupSessionsModel::synced, [&] { ++workspaceSyncs; });
    QObject::connect(&recents, &GroupSessionsModel::synced, [&] { ++recentSyncs; });
    t.model.sessionViewingService().noteUserTyped(t.server.id, QStringLiteral("a"), std::nullopt);
    settleCards();
    // All four sessions are listed, but only the one typed in belongs to the group.
    EXPECT_EQ(CardsOfAWorkspace::shown(recents), QStringList{"a"});
    EXPECT_EQ(recentSyncs, 1);
    EXPECT_EQ(workspaceSyncs, 0);
}

// A model that hears the samples itself: a followed facet of a listed session changes its row in
// the sample role, a state as well in the state role, and a session not listed changes nothing.
TEST(GroupSessionsModelTest, HearsTheSamplesOfItsSessions) {
    CardsOfAWorkspace t;
    // The third source names the facets to follow, here the working folder and the state.
    GroupSessionsModel cards(
        Source::workspace(t.workspace),
        {t.model.sessionGroups(), t.model.sessionGroupChanges(),
         StatusSampling::SampleFacet::workingDir | StatusSampling::SampleFacet::state});
    QStringList* const lines = logSignals(cards);
    const auto key = [&t](const char* name) {
        return SessionStateKey{t.server.id, name, std::nullopt};
    };
    // "d" is listed on the server but not filed in the workspace, so its folder has no row to
    // change.
    testing::SampledValues(t.model.statusSamplingService()).workingDirs({{key("d"), "/tmp"}});
    settleCards();
    EXPECT_EQ(lines->join("; ").toStdString(), "");

    testing::SampledValues(t.model.statusSamplingService())
        .workingDirs({{key("c"), "/src"}, {key("d"), "/var"}});
    // A single turn on purpose: settleCards would also accept a row that follows the sample a turn
    // late.
    QCoreApplication::processEvents();
    EXPECT_EQ(lines->join("; ").toStdString(), "change 2 sample")
        << "the row changes in the turn the sampler delivers the sample";

    // The log keeps growing, so the earlier line is cleared before the next comparison.
    lines->clear();
    t.setState("b", AwaitingState::agentAwaitingDecision);
    settleCards();
    // The state is a followed facet too, and its sample role must arrive in the same signal as ref
    // and state, not in a second one.
    EXPECT_EQ(lines->join("; ").toStdString(), "change 1 ref,state,sample");
}

} // namespace
} // namespace pelicarte
