/*
 * Checks how the workspace list service removes repeated sessions, both across workspaces and
 * inside one. Each test makes a model from the fixture, puts workspaces in with
 * replaceWorkspaces(), runs a deduplication or a save, and then looks at the model's list and at
 * what the fixture's store holds. A changed workspace is recognised by its updatedAt, which is
 * expected to become the fixture's `now`.
 */
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/model/AppModelFixture.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::saveServers;

namespace app_model_workspaces_test {

const QUuid serverA = QUuid::fromString(QStringLiteral("12345678-9ABC-DEF0-1234-56789ABCDEF0"));
const QUuid serverB = QUuid::fromString(QStringLiteral("22345678-9ABC-DEF0-1234-56789ABCDEF0"));
// Fixed instants one day apart, independent of the clock, so comparisons by updatedAt come out the
// same on each run.
const QDateTime yesterday = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
const QDateTime today = yesterday.addDays(1);

// The id is new on each call, so two items for one session differ in id and can be matched just by
// server, session name and socket.
WorkspaceItem item(const QUuid& server, const QString& session,
                   std::optional<QString> socket = std::nullopt) {
    WorkspaceItem result;
    result.id = QUuid::createUuid();
    result.serverId = server;
    result.tmuxSessionName = session;
    result.socketName = std::move(socket);
    return result;
}

// The braces fill Workspace by position. The two dates stand next to each other, so swapping them
// would still compile but would break the cases that depend on updatedAt.
Workspace workspace(const QString& name, QList<WorkspaceItem> items, const QDateTime& updatedAt,
                    qint64 sortIndex = 0) {
    return Workspace{QUuid::createUuid(), name,      std::move(items), sortIndex,
                     yesterday,           updatedAt, std::nullopt};
}

// The port is fixed, so servers built here can share an endpoint while having different ids.
Server server(const QUuid& id, const QString& host, const QString& user) {
    Server s;
    s.id = id;
    s.hostname = host;
    s.port = 22;
    s.username = user;
    return s;
}

// Keeps the order and the repeats, so comparing with a whole list also checks how often a session
// occurs.
QStringList sessionsIn(const Workspace& w) {
    QStringList names;
    for (const WorkspaceItem& i : w.items)
        names.append(i.tmuxSessionName);
    return names;
}

TEST(AppModelWorkspaces, ASessionInTwoWorkspacesStaysInTheNewerOne) {
    struct Case {
        const char* name;
        QDateTime updatedA, updatedB;
        qint64 sortA, sortB;
        bool keptInA;
    };
    // In the first case B is a day newer, so A loses "s" and keeps "t". In the third the dates are
    // equal and B's sortIndex 3 beats A's 0. The second case gives the older workspace the larger
    // sortIndex, to show that the date is compared first.
    for (const Case& c : {Case{"newer wins", yesterday, today, 0, 0, false},
                          Case{"newer wins whatever the order", today, yesterday, 0, 3, true},
                          Case{"tie: larger sortIndex", today, today, 0, 3, false},
                          Case{"tie the other way", today, today, 5, 3, true}}) {
        AppModelFixture fixture;
        AppModel& model = fixture.make();
        // The same session with "default" and absent sockets is one session across workspaces.
        model.workspaceListService().replaceWorkspaces(
            {workspace("A", {item(serverA, "s", QString("default")), item(serverA, "t")},
                       c.updatedA, c.sortA),
             workspace("B", {item(serverA, "s")}, c.updatedB, c.sortB)});
        model.workspaceListService().deduplicateWorkspaceItems();

        const QList<Workspace>& result = model.workspaceList().workspaces().get();
        // Index 0 is A and index 1 is B, so the list must also keep the order it was given,
        // whatever the sortIndex values.
        EXPECT_EQ(sessionsIn(result[0]).contains("s"), c.keptInA) << c.name;
        EXPECT_EQ(sessionsIn(result[1]).contains("s"), !c.keptInA) << c.name;
        // The workspace that lost its item is the one stamped: B when the session stayed in A,
        // otherwise A.
        EXPECT_EQ((c.keptInA ? result[1] : result[0]).updatedAt, fixture.now) << c.name;
        // No explicit save comes before this, so the deduplication itself has to write the list to
        // the store.
        EXPECT_EQ(fixture.workspaces->loadAll(), result) << c.name;
    }
}

// The keeper is a day newer than B and C, so the other two give up their copies of the session on
// serverA.
TEST(AppModelWorkspaces, RepeatsInsideTheKeeperStayForTheSaveToMerge) {
    AppModelFixture fixture;
    AppModel& model = fixture.make();
    model.workspaceListService().replaceWorkspaces(
        {workspace("keeper", {item(serverA, "s"), item(serverA, "s")}, today),
         workspace("B", {item(serverA, "s")}, yesterday),
         workspace("C", {item(serverA, "s"), item(serverB, "s")}, yesterday)});
    fixture.workspaces->saveAll({});
    model.workspaceListService().deduplicateWorkspaceItems();
    // The keeper's own repeat is then merged by the save that follows.
    const QList<Workspace>& result = model.workspaceList().workspaces().get();
    EXPECT_EQ(sessionsIn(result[0]), QStringList{"s"});
    // B loses its last item but stays in the list as an empty workspace, which is why C is still
    // at index 2.
    EXPECT_TRUE(result[1].items.isEmpty());
    // The same session name on serverB is a different session, so C keeps that item.
    EXPECT_EQ(result[2].items.size(), 1);
    EXPECT_EQ(result[2].items[0].serverId, serverB);

    // Without repeats nothing is saved.
    fixture.workspaces->saveAll({});
    // The first call left no repeats. The store was emptied just before, so a save made by this
    // call would show up as a non-empty store.
    model.workspaceListService().deduplicateWorkspaceItems();
    EXPECT_TRUE(fixture.workspaces->loadAll().isEmpty());
}

TEST(AppModelWorkspaces, SavingMergesItemsOfOneEndpointAndCanonicalisesSockets) {
    AppModelFixture fixture;
    AppModel& model = fixture.make();
    const QUuid unknown = QUuid::createUuid();
    // Two ids for one endpoint: the host and user differ just in letter case and the port is the
    // same. `unknown` is not saved, so its items can be matched by id alone.
    saveServers(model.savedServersService(),
                {server(serverA, "Host.Example", "Me"), server(serverB, "host.example", "me")});
    model.workspaceListService().replaceWorkspaces(
        {workspace("W",
                   {item(serverA, "s"), item(serverB, "s", QString("default")), item(unknown, "s"),
                    item(unknown, "s", QString(""))},
                   yesterday),
         workspace("Lone", {item(serverA, "x", QString("default"))}, yesterday),
         workspace("Clean", {item(serverA, "y")}, yesterday)});
    model.workspaceListService().saveWorkspaces();

    const QList<Workspace>& result = model.workspaceList().workspaces().get();
    // Four items become two: the serverA and serverB pair merges into the first of them, and so do
    // the two `unknown` ones. The assertion stops the test before a missing item would be indexed.
    ASSERT_EQ(result[0].items.size(), 2);
    EXPECT_EQ(result[0].items[0].serverId, serverA);
    EXPECT_EQ(result[0].items[1].serverId, unknown);
    EXPECT_EQ(result[0].updatedAt, fixture.now);
    // Nothing is merged here. Turning "default" into an absent socket is a change by itself, so
    // this workspace is stamped too.
    EXPECT_EQ(result[1].items[0].socketName, std::nullopt);
    EXPECT_EQ(result[1].updatedAt, fixture.now);
    // With nothing to merge or rewrite, the old date stays even though the whole list is saved.
    EXPECT_EQ(result[2].updatedAt, yesterday);
    EXPECT_EQ(fixture.workspaces->loadAll(), result);
}

} // namespace app_model_workspaces_test
