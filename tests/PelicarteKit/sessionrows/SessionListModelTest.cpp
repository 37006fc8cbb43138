/*
 * Checks that SessionListModel turns changes in the features around it into the fewest row
 * signals, each naming only the roles that changed. SessionsOfABox holds one saved server and
 * writes listings, states and workspaces through the services; settle then lets the notices
 * through, and a ListModelWatch gives back the signals as text. The table runs each change on a
 * fresh model, while the last test puts several changes into one turn and follows a row's last
 * output line.
 */
#include "PelicarteKit/sessionrows/SessionListModel.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/StaleSnapshots.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/ListModelWatch.h"
#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>

namespace pelicarte {
namespace {

// The sampling tells of its writes a turn later, and the list follows a turn after that.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// A saved server and the real features around it.
struct SessionsOfABox {
    // Only the server is saved here; a test lists its sessions itself before building the model.
    SessionsOfABox() : model(fixture.make()) {
        server.id = QUuid::createUuid();
        server.displayName = "box";
        server.hostname = "127.0.0.1";
        testing::saveServers(model.savedServersService(), {server});
    }

    // No times are set, so listing the same name again gives an equal session and its row reports
    // nothing.
    static TmuxSession session(const QString& name) {
        TmuxSession s;
        s.name = name;
        s.currentCommand = QStringLiteral("claude");
        return s;
    }

    // The list given replaces the server's earlier one: a session left out of it loses its row.
    void list(const QList<TmuxSession>& sessions) {
        pelicarte::testing::listSessions(model.sessionDirectoryService(), {{server.id, sessions}});
    }

    void setState(const QString& name, AwaitingState state) {
        testing::SampledValues(model.statusSamplingService()).changeStates([&](auto& states) {
            states.insert({server.id, name, std::nullopt}, state);
        });
    }

    SessionListModel::Sources sources() {
        return {model.savedServers(),   model.sessionDirectory(), model.staleSnapshots(),
                model.statusSampling(), model.workspaceList(),    model.sessionTitles(),
                model.sessionLabels()};
    }

    // Reads the display text, which is the session's label once one is noted and its name until
    // then.
    static QStringList shown(const SessionListModel& rows) {
        QStringList labels;
        for (int i = 0; i < rows.rowCount(); ++i)
            labels << rows.data(rows.index(i), Qt::DisplayRole).toString();
        return labels;
    }

    // Only builds the value; it takes effect when passed to replaceWorkspaces. The names held need
    // not be listed yet.
    Workspace workspace(const QString& name, const QStringList& held) const {
        Workspace filed;
        filed.id = QUuid::createUuid();
        filed.name = name;
        for (const QString& session : held) {
            WorkspaceItem item;
            item.id = QUuid::createUuid();
            item.serverId = server.id;
            item.tmuxSessionName = session;
            filed.items.append(item);
        }
        return filed;
    }

    // Declared ahead of model because model is bound to fixture.make() during initialisation,
    // which follows declaration order.
    testing::AppModelFixture fixture;
    AppModel& model;
    Server server;
};

// rows is what the list shows after the change, and signalLines the signals expected on the way
// there, in order.
struct ListChange {
    const char* what;
    std::function<void(SessionsOfABox&)> change;
    QStringList rows;
    QStringList signalLines;
};

// Each case starts from "a", "b", "c" listed, "b" working and the active workspace holding them
// (and "d" and "bee"); the model reports the change as the fewest row signals, each only of what
// changed.
TEST(SessionListModelTest, ReportsEachChangeAsTheRowsThatChanged) {
    using T = SessionsOfABox;
    const QList<ListChange> cases = {
        {"a session appears",
         [](T& t) {
             // Rows follow the order of the listing, so "d" comes in at row 1. The active
             // workspace holds it already, so listing it is enough.
             t.list({T::session("a"), T::session("d"), T::session("b"), T::session("c")});
         },
         {"a", "d", "b", "c"},
         {"insert 1"}},
        {"a session goes",
         [](T& t) {
             t.list({T::session("a"), T::session("c")});
         },
         {"a", "c"},
         {"remove 1"}},
        {"two neighbours go", [](T& t) { t.list({T::session("c")}); }, {"c"}, {"remove 0-1"}},
        {"a session changes status",
         [](T& t) { t.setState("b", AwaitingState::agentAwaitingDecision); },
         {"a", "b", "c"},
         {"change 1 status"}},
        {"a session's agent ends, leaving its shell",
         [](T& t) { t.setState("c", AwaitingState::shellAfterAgent); },
         {"a", "b"},
         {"remove 2"}},
        {"an ended session's agent starts again",
         [](T& t) {
             t.setState("c", AwaitingState::shellAfterAgent);
             // Splits the end and the restart into two syncs. Written in one turn, only the last
             // state would be seen, and the row would neither leave nor return.
             settle();
             t.setState("c", AwaitingState::agentBusy);
         },
         {"a", "b", "c"},
         {"remove 2", "insert 2"}},
        {"a session's tail changes",
         [](T& t) {
             // One tail feeds two roles, so both are named in a single signal.
             t.model.statusSamplingService().noteScrollbackTail({t.server.id, "a", std::nullopt},
                                                                "$ make\nlinking");
         },
         {"a", "b", "c"},
         {"change 0 peekText,lastOutputLine"}},
        {"a session is renamed in tmux",
         [](T& t) {
             // The new name is taken as another session: row 1 is removed and inserted again, not
             // changed in place. "bee" shows up only because the active workspace holds it too.
             t.list({T::session("a"), T::session("bee"), T::session("c")});
         },
         {"a", "bee", "c"},
         {"remove 1", "insert 1"}},
        {"a session gets a label",
         [](T& t) {
             t.model.sessionDirectoryService().noteSessionLabels(t.server.id, {{"c", "Fix the build"}});
         },
         {"a", "b", "Fix the build"},
         {"change 2 display"}},
        {"a session moves to another workspace",
         [](T& t) {
             QList<Workspace> workspaces = t.model.workspaceList().workspaces().get();
             // Takes out "a", the first item of the active workspace. Filed in "Other", which is
             // not active, it leaves the list although the server still lists it.
             workspaces[0].items.removeAt(0);
             workspaces.append(t.workspace("Other", {"a"}));
             t.model.workspaceListService().replaceWorkspaces(workspaces);
         },
         {"b", "c"},
         {"remove 0"}},
        {"the listing reorders",
         [](T& t) {
             t.list({T::session("c"), T::session("a"), T::session("b")});
         },
         {"c", "a", "b"},
         {"move 2 to 0"}},
        {"one listed session's activity moves",
         [](T& t) {
             TmuxSession active = T::session("b");
             // Only the session role changes: recent activity does not move a row, as the order
             // comes from the listing.
             active.lastActivityAt = QDateTime::currentDateTimeUtc();
             t.list({T::session("a"), active, T::session("c")});
         },
         {"a", "b", "c"},
         {"change 1 session"}},
        {"the server's states become a snapshot",
         [](T& t) {
             // The mark is kept per server, so each of its rows changes, and each is reported by a
             // signal of its own.
             t.model.staleSnapshotsService().noteStaleSince(t.server.id,
                                                            QDateTime::currentDateTimeUtc());
         },
         {"a", "b", "c"},
         {"change 0 staleSince", "change 1 staleSince", "change 2 staleSince"}},
        {"another server changes",
         [](T& t) {
             // Uses the name "a" under a random server id. Matching by name alone would drop row
             // 0, because shellAfterAgent takes a session off the list.
             t.model.sessionDirectoryService().noteListing(QUuid::createUuid(), {T::session("a")});
             testing::SampledValues(t.model.statusSamplingService()).changeStates([](auto& states) {
                 states.insert({QUuid::createUuid(), "a", std::nullopt},
                               AwaitingState::shellAfterAgent);
             });
         },
         {"a", "b", "c"},
         {}},
        {"the server is deleted",
         [](T& t) { t.model.savedServersService().replaceServers({}); },
         {},
         {"remove 0-2"}},
    };
    for (const ListChange& listChange : cases) {
        SCOPED_TRACE(listChange.what);
        SessionsOfABox t;
        const Workspace active = t.workspace("Infra", {"a", "b", "c", "d", "bee"});
        t.model.workspaceListService().replaceWorkspaces({active});
        t.model.workspaceListService().setActiveWorkspace(active.id);
        // Listed and sampled before the model exists, so the constructor has to pick all of it up:
        // the rows are compared before anything is settled.
        t.list({T::session("a"), T::session("b"), T::session("c")});
        t.setState("b", AwaitingState::agentBusy);
        SessionListModel rows(t.server.id, t.sources());
        ASSERT_EQ(T::shown(rows), QStringList({"a", "b", "c"}));
        // Delivers the notices of the setup before the watch starts, so that they cannot show up
        // among the signals of the change.
        settle();

        testing::ListModelWatch watch(rows);
        listChange.change(t);
        settle();
        EXPECT_EQ(watch.take(), listChange.signalLines.join("; ").toStdString());
        EXPECT_EQ(T::shown(rows), listChange.rows);
        EXPECT_TRUE(watch.complaints().isEmpty()) << watch.complaints().join("\n").toStdString();
    }
}

// A turn of many notices is one sync, and a row's headline is worked out again only when its
// command or tail changed.
TEST(SessionListModelTest, OneTurnIsOneSyncAndAHeadlineFollowsItsTail) {
    SessionsOfABox t;
    // The tail is noted before the session is listed, and the new model still shows its last line,
    // "building".
    t.model.statusSamplingService().noteScrollbackTail({t.server.id, "a", std::nullopt},
                                                       "$ make\nbuilding");
    t.list({t.session("a"), t.session("b")});
    SessionListModel rows(t.server.id, t.sources());
    ASSERT_EQ(rows.entry(0).lastOutputLine, QStringLiteral("building"));
    EXPECT_EQ(rows.data(rows.index(0), SessionListModel::identityRole).toString(), "a");
    // No state has been sampled for "b", and the role then gives an invalid value, not some
    // default state.
    EXPECT_FALSE(rows.data(rows.index(1), SessionListModel::statusRole).isValid());

    testing::ListModelWatch watch(rows);
    // The two states of "a" fall into one turn, so the list reports one change and shows only the
    // later one, agentReady. For "b" the new state and the new listing join in one signal naming
    // both roles.
    t.setState("a", AwaitingState::agentBusy);
    t.setState("a", AwaitingState::agentReady);
    t.setState("b", AwaitingState::agentBusy);
    TmuxSession attached = t.session("b");
    attached.isAttached = true;
    t.list({t.session("a"), attached});
    settle();
    EXPECT_EQ(watch.take(), "change 0 status; change 1 session,status");
    EXPECT_EQ(rows.data(rows.index(0), SessionListModel::statusRole).value<AwaitingState>(),
              AwaitingState::agentReady);
    EXPECT_EQ(rows.data(rows.index(1), SessionListModel::sessionRole).value<TmuxSession>(),
              attached);

    // Only the command differs and the tail stays as it was: the row must take on the new agent
    // kind and still show "building".
    TmuxSession codex = t.session("a");
    codex.currentCommand = QStringLiteral("codex");
    t.list({codex, attached});
    settle();
    EXPECT_EQ(rows.entry(0).agentKind, AgentKind::codex);
    EXPECT_EQ(rows.entry(0).lastOutputLine, QStringLiteral("building"));
}

} // namespace
} // namespace pelicarte
