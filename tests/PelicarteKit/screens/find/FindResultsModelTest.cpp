/*
 * Runs the results model against real services filled with one small server and checks both its
 * rows and the signals it sends. Each change goes in through a service or a setter, the event loop
 * is given its turns, and a watch on the model turns the row signals into a short text to compare.
 * Changes made through a service need settle() before the rows are read, while a new scope or
 * query shows at once. The last test also counts searches, to show that several notices in one
 * turn cost one search.
 */
#include "PelicarteKit/screens/find/FindResultsModel.h"

#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/SavedServers.h"

#include "support/ListModelWatch.h"
#include "support/model/AppModelFixture.h"
#include "support/model/DetachedListing.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>

namespace pelicarte {
namespace {

// The sampling tells of its writes a turn later, and the results follow a turn after that.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Title and socket stay at their defaults, so the sampling and label calls below address these
// sessions with std::nullopt as the socket.
TmuxSession findModelSession(const QString& name) {
    TmuxSession session;
    session.name = name;
    return session;
}

// A server with "api", "build" and "docs" listed, "build" working, and a past conversation.
struct FindResultsOfABox {
    // The server is saved before anything is listed under its id. The past conversation's "10 min
    // ago" gives it a recency, which puts it ahead of the open sessions, as none of those has been
    // used yet.
    FindResultsOfABox() {
        fixture.make();
        server = testing::namedServer("Alpha");
        testing::saveServers(fixture.savedServersService(), {server});
        list({"api", "build", "docs"});
        setState("build", AwaitingState::agentBusy);
        DetachedConversationRef past;
        past.serverId = server.id;
        past.entry.sessionId = "conv-1";
        past.entry.title = "old chat";
        past.entry.subtitle = "10 min ago · 3 msgs · ~/src/services/payments/invoices/billing";
        testing::listDetachedRoster(fixture.detachedConversationsService(), {past});
    }

    // Hands over the server's whole listing, so a name left out is a session that went. The cases
    // below use this to add, drop and rename sessions.
    void list(const QStringList& names) {
        QList<TmuxSession> sessions;
        for (const QString& name : names)
            sessions << findModelSession(name);
        testing::listSessions(fixture.sessionDirectoryService(), {{server.id, sessions}});
    }

    void setState(const QString& name, AwaitingState state) {
        testing::SampledValues(fixture.statusSamplingService()).changeStates([&](auto& states) {
            states.insert({server.id, name, std::nullopt}, state);
        });
    }

    FindSessionSearch::Sources sources() { return FindSessionSearch::Sources::of(fixture); }

    static QStringList shown(const FindResultsModel& rows) {
        QStringList titles;
        for (int i = 0; i < rows.rowCount(); ++i)
            titles << rows.data(rows.index(i), Qt::DisplayRole).toString();
        return titles;
    }

    testing::AppModelFixture fixture;
    Server server;
};

// The signal text reads left to right, each position counting in the list as the earlier signals
// left it. For "bu", "remove 2" takes docs from api, build, docs, and "remove 0" then takes api,
// which leaves build. A span is written as "remove 0-2", and a change names the roles it touched.
struct ResultsChange {
    const char* what;
    std::function<void(FindResultsOfABox&, FindResultsModel&)> change;
    QStringList rows;
    const char* signalLines;
};

// Each case starts from the open sessions of the box, unsearched; the model reports the change as
// the fewest row signals, each only of what changed.
TEST(FindResultsModelTest, ReportsEachChangeAsTheRowsThatChanged) {
    using T = FindResultsOfABox;
    using M = FindResultsModel;
    const QList<ResultsChange> cases = {
        {"a query is typed",
         [](T&, M& rows) { rows.setQuery("bu"); },
         {"build"},
         "remove 2; remove 0"},
        {"a query finds one name and one screen",
         [](T& t, M& rows) {
             // Puts the query's word on the screen of docs, whose name lacks it. The row for docs
             // as a name match is removed and a different row, a screen match, is inserted after
             // build, hence "insert 1" and not a kept row.
             t.fixture.statusSamplingService().noteScrollbackTail(
                 {t.server.id, "docs", std::nullopt}, "$ make\nbuild passed");
             rows.setQuery("build");
         },
         {"build", "docs"},
         "remove 2; remove 0; insert 1"},
        {"the scope takes in past conversations, the most recent first",
         [](T&, M& rows) { rows.setScope(FindSessionSourceScope::both); },
         {"old chat", "api", "build", "docs"},
         "insert 0"},
        {"a session appears",
         [](T& t, M&) {
             t.list({"api", "build", "cron", "docs"});
         },
         {"api", "build", "cron", "docs"},
         "insert 2"},
        {"a session goes",
         [](T& t, M&) {
             t.list({"api", "docs"});
         },
         {"api", "docs"},
         "remove 1"},
        {"a session changes status",
         [](T& t, M&) { t.setState("build", AwaitingState::agentAwaitingDecision); },
         {"api", "build", "docs"},
         "change 1 status"},
        {"a session is renamed in tmux",
         [](T& t, M&) {
             // A session is known by its name, so a rename reads as one session gone and another
             // come, not as a changed row.
             t.list({"api", "bake", "docs"});
         },
         {"api", "bake", "docs"},
         "remove 1; insert 1"},
        {"a session gets a label",
         [](T& t, M&) {
             t.fixture.sessionDirectoryService().noteSessionLabels(t.server.id,
                                                            {{"docs", "Write the guide"}});
         },
         {"api", "build", "Write the guide"},
         "change 2 display,result"},
        {"a session is used",
         [](T& t, M&) {
             // The first use gives docs a recency, which lifts it over the two unused sessions.
             // One move is expected, with no change signal beside it.
             t.fixture.favoritesService().noteRecentlyUsed(t.server.id, "docs", std::nullopt,
                                                           t.fixture.now);
         },
         {"docs", "api", "build"},
         "move 2 to 0"},
        {"another server's session changes",
         [](T& t, M&) {
             testing::SampledValues(t.fixture.statusSamplingService())
                 .changeStates([](auto& states) {
                     // The same session name under a fresh server id: a model that compared names
                     // alone would report a change on row 0.
                     states.insert({QUuid::createUuid(), "api", std::nullopt},
                                   AwaitingState::agentReady);
                 });
         },
         {"api", "build", "docs"},
         ""},
        {"the server is renamed",
         [](T& t, M&) {
             // The copy keeps the id, so the sessions still belong to this server and the rows
             // stay in place; the server's name appears in their second lines.
             Server renamed = t.server;
             renamed.displayName = "Beta";
             t.fixture.savedServersService().replaceServers({renamed});
         },
         {"api", "build", "docs"},
         "change 0 result,secondLine; change 1 result,secondLine; change 2 result,secondLine"},
        {"the listing empties", [](T& t, M&) { t.list({}); }, {}, "remove 0-2"},
    };
    for (const ResultsChange& resultsChange : cases) {
        SCOPED_TRACE(resultsChange.what);
        FindResultsOfABox t;
        // Declared after t and so destroyed before it, while the services it reads still exist.
        FindResultsModel rows(t.sources(), t.fixture.nowClock);
        // A new model takes in past conversations as well, so the scope is narrowed to get the
        // three open sessions as the start.
        rows.setScope(FindSessionSourceScope::open);
        settle();
        ASSERT_EQ(T::shown(rows), QStringList({"api", "build", "docs"}));

        // Watching starts after the first fill has settled, which keeps those first inserts out of
        // the recorded signals.
        testing::ListModelWatch watch(rows);
        resultsChange.change(t, rows);
        settle();
        EXPECT_EQ(watch.take(), resultsChange.signalLines);
        EXPECT_EQ(T::shown(rows), resultsChange.rows);
        EXPECT_TRUE(watch.complaints().isEmpty()) << watch.complaints().join("\n").toStdString();
    }
}

// A past conversation's second line quotes what the query found in its listing; the status role
// is an open session's, and a turn of many notices is searched once.
TEST(FindResultsModelTest, RowsShowWhatTheQueryFoundAndOneTurnIsOneSearch) {
    FindResultsOfABox t;
    FindResultsModel rows(t.sources(), t.fixture.nowClock);
    settle();
    ASSERT_EQ(FindResultsOfABox::shown(rows), QStringList({"old chat", "api", "build", "docs"}));
    const auto line = [&rows](int row) {
        return rows.data(rows.index(row), FindResultsModel::secondLineRole)
            .toString()
            .toStdString();
    };
    // The age at the front of the listing, "10 min ago", is left out and the server's name is put
    // at the end.
    EXPECT_EQ(line(0), "3 msgs · ~/src/services/payments/invoices/billing · on Alpha");
    EXPECT_EQ(line(1), "On Alpha");
    EXPECT_FALSE(rows.data(rows.index(0), FindResultsModel::statusRole).isValid());
    // Row 1 is api, an open session with no sampled state, so its status is as invalid as the past
    // conversation's.
    EXPECT_FALSE(rows.data(rows.index(1), FindResultsModel::statusRole).isValid());
    EXPECT_EQ(rows.data(rows.index(2), FindResultsModel::statusRole).value<AwaitingState>(),
              AwaitingState::agentBusy);

    testing::ListModelWatch watch(rows);
    rows.setScope(FindSessionSourceScope::past);
    rows.setQuery("billing");
    // Read without settle(), since both setters update the rows at once. "old chat" lacks the
    // word, so the row stays through its listing, which changes its match class and its second
    // line.
    EXPECT_EQ(watch.take(), "remove 1-3; change 0 matchClass,secondLine");
    // The quote starts 30 characters before "billing": "rc/" is 3, and "services/", "payments/"
    // and "invoices/" are 9 each. That cuts into "src".
    EXPECT_EQ(line(0), "…rc/services/payments/invoices/billing · on Alpha");

    // Two status writes and one listing follow with no event loop turn between them, so their
    // notices are gathered into a single search.
    const int searches = rows.searchCount();
    t.setState("api", AwaitingState::agentReady);
    t.setState("docs", AwaitingState::agentReady);
    t.list({"api", "docs"});
    settle();
    EXPECT_EQ(rows.searchCount(), searches + 1);
    EXPECT_TRUE(watch.complaints().isEmpty()) << watch.complaints().join("\n").toStdString();
}

} // namespace
} // namespace pelicarte
