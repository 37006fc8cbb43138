/*
 * Feeds an app model with servers, listings, sampled states, titles, owners and favourites, and
 * checks which sessions the groups show and in what order. Inputs go in through the model's
 * services and the test helpers; results are read back from the groups, the shared-server viewer
 * and the session labels, often as plain name lists. No event loop runs between a change and its
 * reading, so the getters must be right at once. Servers A and B share one host and differ by
 * user; tests that need two saved copies of one endpoint give both the same user in different
 * case.
 */
#include "../model/CallLog.h"
#include "../model/SampledPanes.h"
#include "../model/SessionEntries.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/preferences/DefaultsStore.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/servers/SharedServerViewer.h"
#include "PelicarteKit/sessiongroups/SessionGroups.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/viewing/SessionViewing.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::CallLog;
using pelicarte::testing::editSavedServers;
using pelicarte::testing::noteSampled;
using pelicarte::testing::remembersTail;
using pelicarte::testing::saveServers;

namespace app_model_session_groups_test {

// The two ids differ in their first digit alone, so A sorts below B. The tests on twins rely on
// this, as the lowest id wins when nothing else decides.
const QUuid serverA = QUuid::fromString(QStringLiteral("12345678-9ABC-DEF0-1234-56789ABCDEF0"));
const QUuid serverB = QUuid::fromString(QStringLiteral("22345678-9ABC-DEF0-1234-56789ABCDEF0"));
// The socket on which a session with a well-formed "agent-" name counts as a deputy; on another
// socket the same name is an ordinary terminal.
const QString kcstartup = QStringLiteral("kcstartup");

// Host and port are the same for each server made here, so the user alone tells endpoints apart.
// Case is ignored in that: "alice" and "Alice" are one endpoint, "alice" and "bob" are two.
Server server(const QUuid& id, const QString& user, const QString& name = QStringLiteral("Box")) {
    Server s;
    s.id = id;
    s.displayName = name;
    s.hostname = QStringLiteral("box.example");
    s.port = 22;
    s.username = user;
    return s;
}

// Without a socket argument the session has none, which is how a listing reports the default
// socket. Lookups by exact key treat that as different from the name "default". The dates are left
// for the test to fill in.
TmuxSession listed(const QString& name, std::optional<QString> socket = std::nullopt,
                   std::optional<QString> title = std::nullopt) {
    TmuxSession session;
    session.name = name;
    session.socketName = std::move(socket);
    session.title = std::move(title);
    return session;
}

// Keeps the order, so a comparison also checks sorting. Server and socket are lost, so tests on
// twins or namesakes must look at the refs themselves.
QStringList namesOf(const QList<SessionRef>& refs) {
    QStringList names;
    for (const SessionRef& ref : refs)
        names.append(ref.sessionName);
    return names;
}

class AppModelSessionGroupsTest : public ::testing::Test {
protected:
    // alice and bob are two endpoints, so no test begins with twins; those that want them save the
    // servers again.
    AppModelSessionGroupsTest() : model(CallLog::make(fixture)) {
        saveServers(model.savedServersService(), {server(serverA, QStringLiteral("alice")),
                                                  server(serverB, QStringLiteral("bob"))});
    }

    // Adds one state to those already sampled, or replaces the one under the same key. The socket
    // is part of the key, so one name can be sampled once per socket.
    void sample(const QUuid& id, const QString& name, AwaitingState state,
                std::optional<QString> socket = std::nullopt) {
        pelicarte::testing::SampledValues(model.statusSamplingService())
            .changeStates([&](auto& states) {
                states.insert({id, name, socket}, state);
            });
    }
    // Listed sessions on serverA whose activity dates follow their order, newest first.
    void listInOrder(const QStringList& names) {
        QList<TmuxSession> sessions;
        for (qsizetype i = 0; i < names.size(); ++i) {
            TmuxSession s = listed(names[i]);
            // Distinct dates make the order depend on them: the third name gets now minus two
            // seconds.
            s.lastActivityAt = fixture.now.addSecs(-i);
            sessions.append(s);
        }
        pelicarte::testing::listSessions(model.sessionDirectoryService(), {{serverA, sessions}});
    }

    // Must stay above model: the constructor hands the fixture to CallLog::make, and members are
    // built in the order of declaration.
    AppModelFixture fixture;
    AppModel& model;
};

// ---- Groups from sampled states ----

TEST_F(AppModelSessionGroupsTest, SampledStatesFallIntoExactlyOneGroup) {
    sample(serverA, "decide", AwaitingState::agentAwaitingDecision);
    sample(serverA, "limited", AwaitingState::agentAwaitingDecision);
    sample(serverA, "limited", AwaitingState::agentAwaitingDecision, QStringLiteral("default"));
    sample(serverA, "typing", AwaitingState::agentReadyUserTyping);
    sample(serverA, "busy", AwaitingState::agentBusy);
    sample(serverA, "shell", AwaitingState::shellAfterAgent);
    // Two sessions called "limited" await a decision, one without a socket and one on "default".
    // The mark names the first, which moves to the rate-limited group, while its namesake stays
    // among those needing attention.
    pelicarte::testing::SampledValues(model.statusSamplingService())
        .rateLimited({{serverA, QStringLiteral("limited"), std::nullopt}});

    EXPECT_EQ(namesOf(model.sessionGroupsService().rateLimitedSessions()), QStringList{"limited"});
    const QList<SessionRef> attention = model.sessionGroupsService().attentionNeededSessions();
    EXPECT_EQ(namesOf(attention), (QStringList{"decide", "limited"}));
    EXPECT_EQ(attention[1].socketName, QStringLiteral("default")) << "keys are exact";
    EXPECT_EQ(namesOf(model.sessionGroupsService().waitingForYouSessions()), QStringList{"typing"});
    EXPECT_EQ(namesOf(model.sessionGroupsService().inProgressSessions()), QStringList{"busy"});
    EXPECT_EQ(namesOf(model.sessionGroupsService().brokenConnectionSessions()),
              QStringList{"shell"});
    EXPECT_EQ(model.sessionGroupsService().waitingForYouSessions()[0].state,
              AwaitingState::agentReadyUserTyping);

    // Hidden servers and sessions the viewer may not see are in no group.
    model.sessionDirectoryService().noteSessionOwners(serverA,
                                               {{QStringLiteral("busy"), {QStringLiteral("zoe")}}});
    EXPECT_TRUE(model.sessionGroupsService().inProgressSessions().isEmpty());
    // The registry has to go first. With zoe still recorded as the owner, "busy" would be out of
    // sight anyway and the check on the hidden server would show nothing.
    model.sessionDirectoryService().noteSessionOwners(serverA, {});
    model.savedServersService().setServerHidden(serverA, true);
    EXPECT_TRUE(model.sessionGroupsService().inProgressSessions().isEmpty());
}

TEST_F(AppModelSessionGroupsTest, SessionsNeedingYouListAttentionThenLimitsThenWaiting) {
    // The listing mixes the kinds on purpose. Attention comes first (a1), then the rate-limited
    // sessions (r1, r2), then the waiting ones (w1, w2, w3), each kind with its newest activity
    // first.
    listInOrder({"w1", "r1", "w2", "a1", "r2", "w3"});
    for (const char* name : {"w1", "w2", "w3"})
        sample(serverA, name, AwaitingState::agentReady);
    for (const char* name : {"a1", "r1", "r2"})
        sample(serverA, name, AwaitingState::agentAwaitingDecision);
    pelicarte::testing::SampledValues(model.statusSamplingService())
        .rateLimited({{serverA, QStringLiteral("r1"), std::nullopt},
                      {serverA, QStringLiteral("r2"), std::nullopt}});

    const QStringList expected{"a1", "r1", "r2", "w1", "w2", "w3"};
    EXPECT_EQ(namesOf(model.sessionGroupsService().sessionsNeedingYou()), expected);
    // This kind stands for the whole combined list and not for the narrower waitingForYouSessions,
    // which would give the three w sessions alone.
    EXPECT_EQ(namesOf(model.sessionGroupsService().sessionRefs(PseudoWorkspaceKind::waitingForYou)),
              expected);
    // Six sessions are sampled at this point, yet these two kinds yield no session refs.
    EXPECT_TRUE(model.sessionGroupsService().sessionRefs(PseudoWorkspaceKind::tags).isEmpty());
    EXPECT_TRUE(model.sessionGroupsService()
                    .sessionRefs(PseudoWorkspaceKind::detachedConversations)
                    .isEmpty());
}

TEST_F(AppModelSessionGroupsTest, SavedTwinsOfOneEndpointKeepTheCopyWithALiveTitle) {
    // The users differ in case alone, which makes B a second copy of A's endpoint, so "dup" is
    // shown once although both copies are sampled.
    saveServers(model.savedServersService(), {server(serverA, QStringLiteral("alice")),
                                              server(serverB, QStringLiteral("Alice"))});
    sample(serverA, "dup", AwaitingState::agentBusy);
    sample(serverB, "dup", AwaitingState::agentBusy);
    // value(0) gives an empty ref when the list is empty, so a missing session fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(model.sessionGroupsService().inProgressSessions().value(0).serverId, serverA)
        << "lowest server id";
    model.sessionTitlesService().recordLiveSessionTitle(serverB, QStringLiteral("dup"),
                                                        std::nullopt, "Live");
    const QList<SessionRef> shown = model.sessionGroupsService().inProgressSessions();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].serverId, serverB);
}

TEST_F(AppModelSessionGroupsTest, OnlyGainingOrLosingALiveTitleWorksTheGroupsOutAgain) {
    constexpr AwaitingState states[] = {
        AwaitingState::agentBusy, AwaitingState::agentAwaitingDecision, AwaitingState::agentReady};
    QStringList names;
    SessionTitles& live = model.sessionTitlesService();
    for (int i = 0; i < 100; ++i) {
        names.append(QStringLiteral("s%1").arg(i));
        // The remainder deals the states out in turn: 0, 3, 6 up to 99 are busy, which makes 34
        // sessions, and the other two states get 33 each.
        sample(serverA, names.last(), states[i % 3]);
        live.recordLiveSessionTitle(serverA, names.last(), std::nullopt,
                                    QStringLiteral("Task %1").arg(i));
    }
    listInOrder(names);
    const SessionGroups& groups = model.sessionGroupsService();
    QList<SessionRef> shown = groups.inProgressSessions();
    ASSERT_EQ(shown.size(), 34);
    // A group read again without being worked out is the same list.
    const auto workedOutAgain = [&] {
        const QList<SessionRef> now = groups.inProgressSessions();
        // QList copies share their storage until one is changed, so isSharedWith tells a kept list
        // from an equal one that was built anew. exchange stores the new list as it hands back the
        // old one, so each call compares with the read just before it.
        return !std::exchange(shown, now).isSharedWith(now);
    };

    // s3 and s6 are both busy (3 % 3 and 6 % 3 are 0), so they belong to the group being watched.
    // The sidecar changes the text of s3's title, but a title it still has, and the choice between
    // twins depends on having one and not on its wording.
    live.applySidecarRecords(serverA,
                             {TmuxListParser::SidecarTitle{std::nullopt, "s3", "build-host",
                                                           std::nullopt, std::nullopt}});
    EXPECT_FALSE(workedOutAgain()) << "a text the sidecars tell";
    live.recordLiveSessionTitle(serverA, "s6", std::nullopt, "Task 6, second try");
    EXPECT_FALSE(workedOutAgain()) << "a sampled text";
    // Shows that the new text did arrive, so the kept list is not the result of a title that was
    // ignored.
    EXPECT_EQ(live.liveSessionTitles().get().value({serverA, "s6", std::nullopt}),
              "Task 6, second try");

    // The server's own name makes the sidecar's text noise.
    model.sessionDiscoveryService().rememberRemoteHostname(serverA, "build-host");
    EXPECT_TRUE(workedOutAgain()) << "a lost title";
    // s3 has no title at this point, so the same call that merely changed a text for s6 is a gain
    // here.
    live.recordLiveSessionTitle(serverA, "s3", std::nullopt, "Back again");
    EXPECT_TRUE(workedOutAgain()) << "a sampled new title";
    EXPECT_EQ(shown.size(), 34);
}

TEST_F(AppModelSessionGroupsTest, OneSessionNameOnDistinctServersShowsOnEach) {
    // One name under three keys: on A, on B, and on B's socket "kc". None of them may swallow
    // another.
    sample(serverA, "work-1", AwaitingState::agentReady);
    sample(serverB, "work-1", AwaitingState::agentReady);
    sample(serverB, "work-1", AwaitingState::agentReady, QStringLiteral("kc"));
    QList<SessionStateKey> shown;
    for (const SessionRef& ref : model.sessionGroupsService().waitingForYouSessions())
        shown.append({ref.serverId, ref.sessionName, ref.socketName});
    // Puts the rows in a fixed order by server and then socket, with an absent socket as the empty
    // string, so the comparison doesn't depend on how the group sorts undated namesakes.
    std::sort(shown.begin(), shown.end(), [](const SessionStateKey& x, const SessionStateKey& y) {
        return std::pair(x.serverId.toString(), x.socketName.value_or(QString())) <
               std::pair(y.serverId.toString(), y.socketName.value_or(QString()));
    });
    EXPECT_EQ(shown, (QList<SessionStateKey>{{serverA, "work-1", std::nullopt},
                                             {serverB, "work-1", std::nullopt},
                                             {serverB, "work-1", QStringLiteral("kc")}}));
}

// Rows of one session name on two servers say whose each is; a name only one server lists, the
// same name on another socket and a saved twin of the same endpoint say nothing.
TEST_F(AppModelSessionGroupsTest, ASessionNameTwoServersListNamesItsServer) {
    // A random id, but alice's endpoint again. "solo" is listed on A and on this copy, which must
    // not count as two servers sharing a name.
    Server twin = server(QUuid::createUuid(), QStringLiteral("alice"), QStringLiteral("Twin"));
    saveServers(model.savedServersService(),
                {server(serverA, QStringLiteral("alice"), "Build box"),
                 server(serverB, QStringLiteral("bob"), " Lab "), twin});
    pelicarte::testing::listSessions(
        model.sessionDirectoryService(),
        {{serverA, {listed("work"), listed("solo"), listed("kc-only")}},
         {serverB, {listed("work"), listed("kc-only", QStringLiteral("kc"))}},
         {twin.id, {listed("solo")}}});
    const auto said = [&](const QUuid& id, const QString& name, std::optional<QString> socket) {
        return model.sessionGroupsService().serverOfRepeatedName(
            {id, name, std::move(socket), std::nullopt, std::nullopt});
    };
    EXPECT_EQ(said(serverA, "work", std::nullopt), "Build box");
    // The name was saved as " Lab " and comes back without the blanks around it.
    EXPECT_EQ(said(serverB, "work", std::nullopt), "Lab");
    // A lists "kc-only" without a socket and B lists it on "kc", so the two are not taken for the
    // same name.
    EXPECT_EQ(said(serverA, "kc-only", std::nullopt), std::nullopt);
    EXPECT_EQ(said(serverA, "solo", std::nullopt), std::nullopt);
    // With B hidden, "work" is left on A alone among the shown servers, and there is nothing to
    // tell apart any more.
    pelicarte::testing::hideServers(model.savedServersService(), {serverB});
    EXPECT_EQ(said(serverA, "work", std::nullopt), std::nullopt);
}

TEST_F(AppModelSessionGroupsTest, RecentActivityOrder) {
    TmuxSession late = listed("late");
    // Created tomorrow but last active yesterday: "late" must come after "recent", so the last
    // activity decides and not the creation date.
    late.createdAt = fixture.now.addDays(1);
    late.lastActivityAt = fixture.now.addDays(-1);
    TmuxSession recent = listed("recent");
    recent.createdAt = fixture.now.addDays(-3);
    recent.lastActivityAt = fixture.now;
    // An unreadable date sorts as the earliest date, still before sessions with none.
    TmuxSession unreadable = listed("unreadable");
    unreadable.lastActivityAt = QDateTime();
    pelicarte::testing::listSessions(model.sessionDirectoryService(),
                                     {{serverA, {late, recent, unreadable}}});
    // The two undated names are sampled but absent from the listing, so no date is known for them.
    // They come last, ordered by name.
    for (const char* name : {"late", "unreadable", "recent", "b-undated", "A-undated"})
        sample(serverA, name, AwaitingState::agentBusy);
    EXPECT_EQ(namesOf(model.sessionGroupsService().inProgressSessions()),
              (QStringList{"recent", "late", "unreadable", "A-undated", "b-undated"}));

    // Equal names fall back to the ids: "<id>|kc|b-undated" sorts before "<id>||b-undated".
    sample(serverA, "b-undated", AwaitingState::agentBusy, QStringLiteral("kc"));
    const QList<SessionRef> shown = model.sessionGroupsService().inProgressSessions();
    ASSERT_EQ(shown.size(), 6);
    // Both ids begin with the same server id and a bar. The next characters are 'k' and '|', and
    // 'k' is the lower one, so the session on "kc" takes place 4 and the one without a socket
    // place 5.
    EXPECT_EQ(shown[4].socketName, QStringLiteral("kc"));
    EXPECT_EQ(shown[5].socketName, std::nullopt);
}

// Every sampled group in one line, each session with the letter of its server.
QString sampledGroupsText(const SessionGroups& groups) {
    QStringList parts;
    // The leading std::pair fixes the element type for the braced entries after it. An empty group
    // keeps its label, as in "limited:", so a session that moves shows in both places of the text.
    for (const auto& [label, refs] : {std::pair{"attention", groups.attentionNeededSessions()},
                                      {"limited", groups.rateLimitedSessions()},
                                      {"waiting", groups.waitingForYouSessions()},
                                      {"busy", groups.inProgressSessions()},
                                      {"broken", groups.brokenConnectionSessions()},
                                      {"needing", groups.sessionsNeedingYou()}}) {
        QStringList names;
        for (const SessionRef& ref : refs)
            names.append(ref.sessionName + (ref.serverId == serverA ? "@A" : "@B"));
        parts.append(QStringLiteral("%1:%2").arg(QLatin1String(label), names.join(u' ')));
    }
    return parts.join(QStringLiteral("; "));
}

// Groups are worked out once per change of what they read: each change must show at once, also
// after a read made while the change was being delivered.
TEST(SampledGroupsFreshness, EveryInputChangeGivesFreshGroups) {
    const SessionStateKey mine{serverA, QStringLiteral("mine"), std::nullopt};
    struct Case {
        const char* input;
        std::function<void(AppModel&, const QDateTime& now)> change;
        QString expected;
    };
    // Each expected text is the complete picture after a single change to the common start that
    // the loop below sets up, so side effects on other groups are caught too.
    const Case cases[] = {
        {"a sample",
         [&](AppModel& m, const QDateTime&) {
             // The new state takes "mine" out of the attention group and puts it among the broken
             // connections.
             pelicarte::testing::SampledValues(m.statusSamplingService())
                 .changeStates(
                     [&](auto& states) { states[mine] = AwaitingState::shellAfterAgent; });
         },
         "attention:older@A; limited:; waiting:; busy:dup@A; broken:mine@A; needing:older@A"},
        {"a sample read while delivered",
         [&](AppModel& m, const QDateTime&) {
             // This receiver reads the groups in the middle of the delivery, when a result could
             // be worked out and kept before all listeners know of the change. It must be
             // subscribed before the change, and the read afterwards must still give the new
             // picture.
             QObject reader;
             m.statusSampling().sessionStates().subscribe(
                 &reader, [&m](const auto&) { (void)m.sessionGroups().sessionsNeedingYou(); });
             pelicarte::testing::SampledValues(m.statusSamplingService())
                 .changeStates(
                     [&](auto& states) { states[mine] = AwaitingState::shellAfterAgent; });
         },
         "attention:older@A; limited:; waiting:; busy:dup@A; broken:mine@A; needing:older@A"},
        {"rate limits",
         [&](AppModel& m, const QDateTime&) {
             // The state of "mine" stays the same; the mark alone moves it from attention to the
             // limited group, which comes after attention in the combined list.
             pelicarte::testing::SampledValues(m.statusSamplingService()).rateLimited({mine});
         },
         "attention:older@A; limited:mine@A; waiting:; busy:dup@A; broken:; "
         "needing:older@A mine@A"},
        {"a new listing",
         [](AppModel& m, const QDateTime& now) {
             TmuxSession older = listed("older");
             // "older" becomes the most recent, and "mine" is listed without a date, so the two
             // swap places.
             older.lastActivityAt = now;
             pelicarte::testing::listSessions(m.sessionDirectoryService(),
                                              {{serverA, {older, listed("mine")}}});
         },
         "attention:older@A mine@A; limited:; waiting:; busy:dup@A; broken:; "
         "needing:older@A mine@A"},
        {"owners",
         [](AppModel& m, const QDateTime&) {
             // "theirs" passes from zoe to alice, who can now see it, so it turns up in the
             // waiting group.
             m.sessionDirectoryService().noteSessionOwners(serverA,
                                                    {{"mine", {"alice"}}, {"theirs", {"alice"}}});
         },
         "attention:mine@A older@A; limited:; waiting:theirs@A; busy:dup@A; broken:; "
         "needing:mine@A older@A theirs@A"},
        {"show all users",
         [](AppModel& m, const QDateTime&) {
             // The switch works because the loop makes alice an administrator. For other viewers
             // it reveals nothing, as the visibility table further down shows.
             m.preferencesAsking().setSwitch(Preferences::Switch::showAllUsersSessions, true);
         },
         "attention:mine@A older@A; limited:; waiting:theirs@A; busy:dup@A; broken:; "
         "needing:mine@A older@A theirs@A"},
        {"identity",
         [](AppModel& m, const QDateTime&) {
             // Without administrators, alice loses the sessions on A that have no recorded owner,
             // "older" among them. "dup" has none on A either, but B has no registry, so its copy
             // there is shown instead.
             m.sharedServerViewer().setMultiuserIdentity(IdentityResolver({}, {}));
         },
         "attention:mine@A; limited:; waiting:; busy:dup@B; broken:; needing:mine@A"},
        {"servers",
         [](AppModel& m, const QDateTime&) {
             // With bob on B the servers are no longer twins, so "dup" is shown for each of them.
             saveServers(m.savedServersService(), {server(serverA, QStringLiteral("alice")),
                                                   server(serverB, QStringLiteral("bob"))});
         },
         "attention:mine@A older@A; limited:; waiting:; busy:dup@A dup@B; broken:; "
         "needing:mine@A older@A"},
        {"live titles",
         [](AppModel& m, const QDateTime&) {
             // A live title on B's copy outweighs the lower id of A, so "dup" changes its server.
             m.sessionTitlesService().recordLiveSessionTitle(serverB, QStringLiteral("dup"),
                                                             std::nullopt, "Live");
         },
         "attention:mine@A older@A; limited:; waiting:; busy:dup@B; broken:; "
         "needing:mine@A older@A"},
        {"hidden servers",
         [](AppModel& m, const QDateTime&) {
             // All that A contributed disappears, and B's copy of "dup", until now the hidden
             // twin, takes its place.
             m.savedServersService().setServerHidden(serverA, true);
         },
         "attention:; limited:; waiting:; busy:dup@B; broken:; needing:"},
    };
    for (const Case& c : cases) {
        // A new model for each case, so the changes don't add up.
        AppModelFixture fixture;
        auto& m = CallLog::make(fixture);
        // Alice administers both servers; server B is a saved twin of server A's endpoint.
        m.sharedServerViewer().setMultiuserIdentity(
            IdentityResolver({}, {QStringLiteral("alice")}));
        saveServers(m.savedServersService(), {server(serverA, QStringLiteral("alice")),
                                              server(serverB, QStringLiteral("Alice"))});
        // zoe's "theirs" is sampled below but starts out of sight for alice, which gives the owner
        // and show-all cases something to reveal. This call also gives A a registry, while B has
        // none.
        m.sessionDirectoryService().noteSessionOwners(serverA, {{"mine", {"alice"}}, {"theirs", {"zoe"}}});
        TmuxSession older = listed("older");
        older.lastActivityAt = fixture.now.addSecs(-60);
        TmuxSession recent = listed("mine");
        recent.lastActivityAt = fixture.now;
        pelicarte::testing::listSessions(m.sessionDirectoryService(), {{serverA, {older, recent}}});
        pelicarte::testing::SampledValues(m.statusSamplingService())
            .states({{mine, AwaitingState::agentAwaitingDecision},
                     {{serverA, "older", std::nullopt}, AwaitingState::agentAwaitingDecision},
                     {{serverA, "theirs", std::nullopt}, AwaitingState::agentReady},
                     {{serverA, "dup", std::nullopt}, AwaitingState::agentBusy},
                     {{serverB, "dup", std::nullopt}, AwaitingState::agentBusy}});
        // Besides checking the start, this read has the groups worked out once, so the change that
        // follows must make that result stale.
        ASSERT_EQ(sampledGroupsText(m.sessionGroupsService()),
                  "attention:mine@A older@A; limited:; waiting:; busy:dup@A; broken:; "
                  "needing:mine@A older@A")
            << c.input;
        c.change(m, fixture.now);
        EXPECT_EQ(sampledGroupsText(m.sessionGroupsService()), c.expected) << c.input;
    }
}

// ---- Other terminals and deputies ----

TEST_F(AppModelSessionGroupsTest, PlainShellsAreOtherTerminalsUntilAnAgentOrTitleShows) {
    // "box.example" merely repeats the host's name, so it does not count as a title and "shell"
    // stays a plain terminal. "Refactoring the parser" does count and takes "named" out of the
    // list. On the same socket, "agent-build-2" is a deputy and "agent-x_y" is not.
    pelicarte::testing::listSessions(
        model.sessionDirectoryService(),
        {{serverA,
          {listed("shell", std::nullopt, QStringLiteral("box.example")),
           listed("agent-build-2", kcstartup), listed("agent-x_y", kcstartup),
           listed("named", std::nullopt, QStringLiteral("Refactoring the parser"))}}});
    EXPECT_EQ(namesOf(model.sessionGroupsService().otherTerminalSessions()),
              (QStringList{"agent-x_y", "shell"}));
    EXPECT_EQ(namesOf(model.sessionGroupsService().deputySessions()), QStringList{"agent-build-2"});

    const SessionStateKey shell{serverA, QStringLiteral("shell"), std::nullopt};
    // The list already shows the shell, but this stricter question needs a sample first: a session
    // nobody has looked into can't be ruled out as an agent's.
    EXPECT_FALSE(model.sessionGroupsService().sessionBelongsOnlyInOtherTerminals(serverA, "shell",
                                                                                 std::nullopt))
        << "never sampled";
    noteSampled(model, shell);
    EXPECT_TRUE(model.sessionGroupsService().sessionBelongsOnlyInOtherTerminals(serverA, "shell",
                                                                                std::nullopt));
    // A sample with the flag set changes both answers: the shell no longer belongs there and also
    // leaves the list.
    noteSampled(model, shell, true);
    EXPECT_FALSE(model.sessionGroupsService().sessionBelongsOnlyInOtherTerminals(serverA, "shell",
                                                                                 std::nullopt));
    EXPECT_EQ(namesOf(model.sessionGroupsService().otherTerminalSessions()),
              QStringList{"agent-x_y"});
}

TEST_F(AppModelSessionGroupsTest, DeputyDetectionAndRowTexts) {
    struct Case {
        const char* session;
        std::optional<QString> socket;
        bool deputy;
    };
    // A deputy needs the right socket and a well-formed name. "agent-" has nothing after the dash,
    // "agent-a--b" has an empty part, and "agent-x_y" contains an underscore. What is refused
    // lands among the other terminals, so the two sizes add up to 1.
    for (const Case& c : {Case{"agent-build-2", kcstartup, true}, Case{"agent-", kcstartup, false},
                          Case{"agent-a--b", kcstartup, false}, Case{"agent-x_y", kcstartup, false},
                          Case{"agent-build-2", QStringLiteral("kc"), false}}) {
        pelicarte::testing::listSessions(model.sessionDirectoryService(),
                                         {{serverA, {listed(c.session, c.socket)}}});
        EXPECT_EQ(model.sessionGroupsService().deputySessions().size(), c.deputy ? 1 : 0)
            << c.session;
        EXPECT_EQ(model.sessionGroupsService().otherTerminalSessions().size(), c.deputy ? 0 : 1)
            << c.session;
    }

    // The refs are made by hand and name sessions that are not listed: label and subtitle work
    // from the name, the server and the cards.
    const auto ref = [](const QString& name, const QUuid& id = serverA) {
        return SessionRef{id, name, kcstartup, std::nullopt, std::nullopt};
    };
    // With no card the label comes from the name: "agent-" is dropped, the dashes separate words,
    // and each word gets a capital. A doubled dash adds no empty word, so "agent-build--x" becomes
    // "Build X".
    EXPECT_EQ(model.sessionGroupsService().deputyLabel(ref("agent-code-review")),
              QStringLiteral("Code Review"));
    EXPECT_EQ(model.sessionGroupsService().deputyLabel(ref("agent-build--x")),
              QStringLiteral("Build X"));
    EXPECT_EQ(model.sessionGroupsService().deputySubtitle(ref("agent-code-review")),
              QStringLiteral("Box"));

    // The card's "code-review-box" ties it to "agent-code-review" on this server. Blanks and line
    // breaks around its texts are trimmed before they are shown.
    model.sessionDirectoryService().noteDeputyCards(
        serverA,
        {DeputyDirectoryCard{" \n Reviewer\n ", "code-review-box", "  Reads diffs ", "live"}});
    EXPECT_EQ(model.sessionGroupsService().deputyLabel(ref("agent-code-review")),
              QStringLiteral("Reviewer"));
    EXPECT_EQ(model.sessionGroupsService().deputySubtitle(ref("agent-code-review")),
              QStringLiteral("Box \u00B7 Reads diffs"));
    // A blank server name drops out together with the dot that would separate it from the card's
    // text.
    editSavedServers(model.savedServersService(),
                     [](QList<Server>& list) { list[0].displayName = QStringLiteral("  "); });
    EXPECT_EQ(model.sessionGroupsService().deputySubtitle(ref("agent-code-review")),
              QStringLiteral("Reads diffs"));
    // With neither a server name nor a card there is no subtitle at all, as opposed to an empty
    // one.
    EXPECT_EQ(model.sessionGroupsService().deputySubtitle(ref("agent-other")), std::nullopt);
}

TEST_F(AppModelSessionGroupsTest, DeputyTwinsKeepTheCopyWithACardThenALiveTitle) {
    saveServers(model.savedServersService(), {server(serverA, QStringLiteral("alice")),
                                              server(serverB, QStringLiteral("Alice"))});
    const TmuxSession deputy = listed(QStringLiteral("agent-code-review"), kcstartup);
    pelicarte::testing::listSessions(model.sessionDirectoryService(),
                                     {{serverA, {deputy}}, {serverB, {deputy}}});
    // Gives a null id unless exactly one copy is shown. That equals neither server, so both a
    // missing session and a doubled one fail the checks.
    const auto shownOn = [&] {
        const QList<SessionRef> shown = model.sessionGroupsService().deputySessions();
        return shown.size() == 1 ? shown[0].serverId : QUuid();
    };
    EXPECT_EQ(shownOn(), serverA) << "lowest server id";
    // The socket has to be given, as the deputy runs on kcstartup and a title noted without it
    // would belong to another key.
    model.sessionTitlesService().recordLiveSessionTitle(serverB, deputy.name, kcstartup, "Live");
    EXPECT_EQ(shownOn(), serverB) << "a live title";
    // B's live title is still in place here, so A wins by its card alone. Each step adds one
    // criterion to those already in force, which shows their rank.
    model.sessionDirectoryService().noteDeputyCards(
        serverA, {DeputyDirectoryCard{"Reviewer", "code-review-box", "Reads diffs", "live"}});
    EXPECT_EQ(shownOn(), serverA) << "a directory card before a live title";
}

TEST_F(AppModelSessionGroupsTest, OtherTerminalLabelIsATitleThatNamesNeitherHostNorCommand) {
    const auto shell = [](const QString& name, const QString& title) {
        TmuxSession session = listed(name, std::nullopt, title);
        // The running command is what makes " bash " useless as a title, once its blanks are
        // trimmed.
        session.currentCommand = QStringLiteral("bash");
        return session;
    };
    pelicarte::testing::listSessions(
        model.sessionDirectoryService(),
        {{serverA,
          {shell("scratch", "vm"), shell("kcssh-1a2b", "vm.lan"), shell("box", "box"),
           shell("cmd", " bash "), shell("blank", " "), shell("edit", "notes.md - vim"),
           listed("bare")}}});
    // This name makes both "vm" and "vm.lan" mere names of the host. The other refused titles name
    // the saved server or the command, are blank, or are absent; in each of these cases the
    // session's own name is the label.
    model.sessionDirectoryService().noteRemoteHostname(serverA, QStringLiteral("vm.lan"));
    const auto label = [&](const QString& name) {
        return model.sessionGroupsService().otherTerminalLabel({serverA, name, {}, {}, {}});
    };
    for (const QString name : {"scratch", "kcssh-1a2b", "box", "cmd", "blank", "bare"})
        EXPECT_EQ(label(name), name);
    // The text mentions a program, but not the current command, which is bash, and it names no
    // host, so it is kept as it is.
    EXPECT_EQ(label("edit"), QStringLiteral("notes.md - vim"));
}

// ---- Workspaces as groups ----

TEST_F(AppModelSessionGroupsTest, ShownWorkspaceItems) {
    const auto item = [](const QString& name, std::optional<QString> socket,
                         std::optional<QString> title, std::optional<QString> conversation) {
        WorkspaceItem filed =
            pelicarte::testing::item(serverA, name, std::move(socket), std::move(title));
        filed.claudeConversationId = std::move(conversation);
        return filed;
    };
    pelicarte::testing::listSessions(model.sessionDirectoryService(), {{serverA, {listed("shell")}}});
    // Listed, sampled and without a title: this makes the session one that belongs only in the
    // other terminals, which the first item below depends on.
    noteSampled(model, {serverA, QStringLiteral("shell"), std::nullopt});
    Workspace workspace;
    workspace.id = QUuid::createUuid();
    // Two of the four are shown. The first is a plain shell whose blank title counts as none. The
    // second is the same session, but a conversation keeps it in. The third is a deputy and is
    // left out in spite of its title. The last has not been sampled, so it can't be dismissed as a
    // plain shell.
    workspace.items = {item("shell", {}, QStringLiteral("  "), {}),
                       item("shell", {}, {}, QStringLiteral("conv")),
                       item("agent-build-2", kcstartup, QStringLiteral("Named"), {}),
                       item("unsampled", {}, {}, {})};
    model.workspaceListService().replaceWorkspaces({workspace});
    QStringList shown;
    // Two items share the session name "shell", so the conversation id is preferred to tell which
    // of them was kept.
    for (const WorkspaceItem& i : model.sessionGroupsService().visibleWorkspaceItems(workspace))
        shown.append(i.claudeConversationId.value_or(i.tmuxSessionName));
    EXPECT_EQ(shown, (QStringList{"conv", "unsampled"}));
    // The same two items as refs go by session name, so the one with the conversation appears as
    // "shell".
    EXPECT_EQ(namesOf(model.sessionGroupsService().sessionRefsInWorkspace(workspace.id)),
              (QStringList{"shell", "unsampled"}));
    EXPECT_TRUE(model.sessionGroupsService().sessionRefsInWorkspace(QUuid::createUuid()).isEmpty());
}

// A plain shell the user filed shows in that workspace, and so no longer among the other
// terminals; only the default workspace, which takes the sessions nobody filed, leaves it there.
TEST_F(AppModelSessionGroupsTest, AShellFiledOutsideTheDefaultWorkspaceShowsThereAlone) {
    pelicarte::testing::listSessions(model.sessionDirectoryService(),
                                     {{serverA, {listed("shell"), listed("spare")}}});
    for (const QString name : {"shell", "spare"})
        noteSampled(model, {serverA, name, std::nullopt});
    // Index 0 against 1 for the other makes this the default workspace.
    const Workspace catchAll = pelicarte::testing::workspace(
        QStringLiteral("Default"), {pelicarte::testing::item(serverA, "spare")}, 0);
    const Workspace billing = pelicarte::testing::workspace(QStringLiteral("Billing"), {}, 1);
    model.workspaceListService().replaceWorkspaces({catchAll, billing});
    const SessionGroups& groups = model.sessionGroupsService();
    // "shell" is filed nowhere and "spare" is in the default workspace; neither is enough to take
    // it off the other terminals.
    EXPECT_EQ(namesOf(groups.otherTerminalSessions()), (QStringList{"shell", "spare"}));

    // "shell" was an item of neither workspace, so the move files it for the first time. The
    // listing gives it no socket while the move says "default", and the shell leaves the other
    // terminals nonetheless.
    model.workspaceListService().moveItemAcrossWorkspaces(serverA, "shell",
                                                          QStringLiteral("default"), billing.id);
    EXPECT_EQ(namesOf(groups.sessionRefsInWorkspace(billing.id)), QStringList{"shell"});
    // "spare" is still an item of the default workspace but is not shown there, so it doesn't
    // appear in two places.
    EXPECT_TRUE(groups.sessionRefsInWorkspace(catchAll.id).isEmpty());
    EXPECT_EQ(namesOf(groups.otherTerminalSessions()), QStringList{"spare"});
}

TEST_F(AppModelSessionGroupsTest, DefaultWorkspaceIsTheLowestIndexCreatedFirst) {
    EXPECT_EQ(model.workspaceList().defaultWorkspaceId(), std::nullopt);
    const auto made = [&](qint64 sortIndex, int day) {
        return Workspace{QUuid::createUuid(),      "W",         {},          sortIndex,
                         fixture.now.addDays(day), fixture.now, std::nullopt};
    };
    // The indices are 3, 1 and 1. The first entry is the oldest but loses by its index; of the
    // other two, the one created on day 1 beats day 2. The winner stands last, so the position in
    // the list has no say.
    const QList<Workspace> list{made(3, 0), made(1, 2), made(1, 1)};
    model.workspaceListService().replaceWorkspaces(list);
    EXPECT_EQ(model.workspaceList().defaultWorkspaceId(), list[2].id);
}

// ---- Favourites ----

TEST_F(AppModelSessionGroupsTest, StarredAndRecentReferences) {
    const auto star = [&](const QString& name, std::optional<qint64> priority) {
        StarredSession s{serverA, name, std::nullopt, fixture.now};
        s.priority = priority;
        return s;
    };
    // Lower priorities come first and entries without one come last, so the given order none, two,
    // one turns into one, two, none. The fourth is on B, which is hidden next.
    showStarred(fixture, {star("none", std::nullopt), star("two", 2), star("one", 1),
                          StarredSession{serverB, "hidden", std::nullopt, fixture.now}});
    model.savedServersService().setServerHidden(serverB, true);
    EXPECT_EQ(namesOf(model.sessionGroupsService().starredSessionRefs()),
              (QStringList{"one", "two", "none"}));

    const auto recent = [&](const QUuid& id, const QString& name) {
        return RecentlyUsedSession{id, name, std::nullopt, fixture.now};
    };
    showRecentlyUsed(fixture, {recent(serverA, "r1"), recent(serverA, "r2"), recent(serverA, "r3"),
                               recent(serverB, "h")});
    // All uses carry the same time, so the given order is kept. "h" is missing because its server
    // is hidden.
    EXPECT_EQ(namesOf(model.sessionGroupsService().recentlyUsedSessionRefsOrdered()),
              (QStringList{"r1", "r2", "r3"}));
    EXPECT_EQ(model.sessionGroupsService().recentlyUsedLastUsedById().size(), 4)
        << "hidden servers count here";

    // The time of the turn is found in two steps, from session to conversation and from
    // conversation to time. The key says "default" while r2 was recorded without a socket, and the
    // two are matched all the same.
    model.sessionTitlesService().noteSessionConversation(
        {serverA, QStringLiteral("r2"), QStringLiteral("default")}, QStringLiteral("conv-2"));
    // Even a turn at the very moment of the recorded uses lifts r2 above r1 and r3, which have no
    // turn.
    model.sessionTitlesService().noteLastHumanTurn(QStringLiteral("conv-2"), fixture.now);
    EXPECT_EQ(namesOf(model.sessionGroupsService().recentlyUsedSessionRefsOrdered()),
              (QStringList{"r2", "r1", "r3"}));
}

// ---- Viewer ownership and visibility ----

TEST_F(AppModelSessionGroupsTest, VisibilityAndOwnershipOnSharedServers) {
    struct Case {
        const char* name;
        QSet<QString> owners;
        QString viewer;
        bool admin, showAll, visible, owned;
    };
    const QSet<QString> blanks{QStringLiteral(" "), QString()};
    // Owned means that the viewer is among the owners, with aliases resolved and case ignored;
    // blank owner names don't count. Visible means owned or, for an administrator, either without
    // a recorded owner or with show-all on. Show-all alone gives an ordinary viewer nothing.
    for (const Case& c : {
             Case{"alias al is alice", {"al"}, "alice", false, false, true, true},
             Case{"blank owner ignored, case too",
                  {"alice", " "},
                  "Alice",
                  false,
                  false,
                  true,
                  true},
             Case{"blank owners only", blanks, "alice", false, false, false, false},
             Case{"show-all without admin", {"zoe"}, "alice", false, true, false, false},
             Case{"unrecorded session", {}, "alice", false, false, false, false},
             Case{"admin sees unrecorded", {}, "root", true, false, true, false},
             Case{"admin without show-all", {"zoe"}, "root", true, false, false, false},
             Case{"admin with show-all", {"zoe"}, "root", true, true, true, false},
         }) {
        model.sharedServerViewer().setMultiuserIdentity(IdentityResolver(
            {{QStringLiteral("al"), QStringLiteral("Alice")}}, {QStringLiteral("root")}));
        // The viewer is the user that the saved server logs in as, so each case saves A again
        // under its viewer's name.
        saveServers(model.savedServersService(), {server(serverA, c.viewer)});
        model.preferencesAsking().setSwitch(Preferences::Switch::showAllUsersSessions, c.showAll);
        // The entry for another session keeps the registry from being empty when "s" has no owner.
        // With an empty one the server would count as having no registry, and then everything on
        // it is visible and owned.
        QHash<QString, QSet<QString>> owners{{QStringLiteral("other"), {QStringLiteral("x")}}};
        if (!c.owners.isEmpty())
            owners.insert(QStringLiteral("s"), c.owners);
        model.sessionDirectoryService().noteSessionOwners(serverA, owners);
        EXPECT_EQ(model.sharedServerViewer().sessionVisibleToCurrentViewer(serverA, "s"), c.visible)
            << c.name;
        EXPECT_EQ(model.sharedServerViewer().currentViewerOwnsSession(serverA, "s"), c.owned)
            << c.name;
        EXPECT_EQ(model.sharedServerViewer().currentViewerIsAdmin(), c.admin) << c.name;
    }
    // A server without a registry shows and owns everything.
    EXPECT_TRUE(model.sharedServerViewer().sessionVisibleToCurrentViewer(serverB, "s"));
    EXPECT_TRUE(model.sharedServerViewer().currentViewerOwnsSession(serverB, "s"));
    // Owning everything on such a server is a rule for the viewer, not a recorded fact, so there
    // is no owner to name.
    EXPECT_EQ(model.sharedServerViewer().sessionOwner(serverB, "s"), std::nullopt);
}

TEST_F(AppModelSessionGroupsTest, AdministratorThroughTheSecondServer) {
    // alice on A is no administrator, but bob on B is; one saved server with an administrator's
    // user is enough.
    model.sharedServerViewer().setMultiuserIdentity(IdentityResolver({}, {QStringLiteral("bob")}));
    EXPECT_TRUE(model.sharedServerViewer().currentViewerIsAdmin());
    // The answer follows the saved list, so with no server left nobody is an administrator.
    saveServers(model.savedServersService(), {});
    EXPECT_FALSE(model.sharedServerViewer().currentViewerIsAdmin());
}

TEST_F(AppModelSessionGroupsTest, OwnerAndLabelTexts) {
    model.sessionDirectoryService().noteSessionOwners(serverA, {{"s", {"zoe", "amy"}}});
    model.sessionDirectoryService().noteSessionLabels(serverA, {{"s", " Fixer "}, {"blank", "   "}});
    // The owners come from an unordered set and are sorted before they are joined, so the text is
    // the same on each run.
    EXPECT_EQ(model.sharedServerViewer().sessionOwner(serverA, "s"), QStringLiteral("amy, zoe"));
    EXPECT_EQ(model.sharedServerViewer().sessionOwner(serverA, "unknown"), std::nullopt);
    // The label is returned as noted, with its blanks. One made of blanks alone counts as no
    // label.
    EXPECT_EQ(model.sessionLabels().sessionAssistantLabel(serverA, "s"), QStringLiteral(" Fixer "));
    EXPECT_EQ(model.sessionLabels().sessionAssistantLabel(serverA, "blank"), std::nullopt);
}

TEST_F(AppModelSessionGroupsTest, SwitcherLists) {
    pelicarte::testing::listSessions(
        model.sessionDirectoryService(),
        {{serverA, {listed("s"), listed("s", QStringLiteral("kc")), listed("t")}}});
    // Leaves out exactly the session on "kc". Its namesake without a socket stays, along with "t",
    // so two remain.
    const QList<TmuxSession> others =
        model.sessionLabels().switchableOtherSessions(serverA, "s", QStringLiteral("kc"));
    ASSERT_EQ(others.size(), 2);
    EXPECT_EQ(others[0].socketName, std::nullopt);

    model.savedServersService().setServerHidden(serverB, true);
    showRecentlyUsed(fixture, {{serverA, "s", std::nullopt, fixture.now},
                               {serverB, "s", std::nullopt, fixture.now}});
    // Both entries have the same name and time; the one on the hidden server B is dropped.
    EXPECT_EQ(model.sessionLabels().switchableRecentSessions().size(), 1);
}

// ---- Display label ----

TEST_F(AppModelSessionGroupsTest, DisplayLabelPicksTheMostTellingName) {
    // "box" names the server, so the usefulness test rejects it as a title.
    WorkspaceItem item;
    item.serverId = serverA;
    item.tmuxSessionName = QStringLiteral("box");
    item.socketName = QStringLiteral("default");
    const SessionStateKey exact{serverA, QStringLiteral("box"), QStringLiteral("default")};
    const SessionStateKey absent{serverA, QStringLiteral("box"), std::nullopt};
    // The item is filed under "default", where the kind is unknown, while the key without a socket
    // has a known one. The label still finds "Claude Code", so an unknown kind under the exact key
    // doesn't end the search.
    pelicarte::testing::SampledValues(model.statusSamplingService())
        .agentKinds({{exact, AgentKind::unknown}, {absent, AgentKind::claude}});
    EXPECT_EQ(model.sessionLabels().displayLabel(item), QStringLiteral("Claude Code"));

    WorkspaceItem hostTitled = item;
    // The title repeats the server's host, so it is refused like "box", and with the kind
    // forgotten below, the session name is what remains.
    hostTitled.cachedTitle = QStringLiteral("box.example");
    // A sweep without the unlisted session forgets its kind.
    model.statusSamplingService().applyPaneTails({}, serverA);
    EXPECT_EQ(model.sessionLabels().displayLabel(hostTitled), QStringLiteral("box"))
        << "friendly fallback";

    hostTitled.cachedTitle = QStringLiteral("Cached name");
    // A blank pane title is no live title.
    model.sessionTitlesService().recordLiveSessionTitle(serverA, QStringLiteral("box"),
                                                        std::nullopt, "   ");
    EXPECT_EQ(model.sessionLabels().displayLabel(hostTitled), QStringLiteral("Cached name"));
    // The cached title is still set and usable, so this shows that an assistant label goes before
    // it.
    model.sessionDirectoryService().noteSessionLabels(serverA, {{"box", "Assistant"}});
    EXPECT_EQ(model.sessionLabels().displayLabel(hostTitled), QStringLiteral("Assistant"));

    // The listing names the default socket as absent: no exact match for "default".
    TmuxSession listedWork = listed("box");
    listedWork.lastActivityAt = fixture.now;
    pelicarte::testing::listSessions(model.sessionDirectoryService(), {{serverA, {listedWork}}});
    // Unlike the agent kind above, the activity is looked up by exact key: "default" misses what
    // is listed without a socket, and the copy of the item without a socket finds it.
    EXPECT_EQ(model.sessionLabels().lastActivity(item), std::nullopt);
    WorkspaceItem onDefault = item;
    onDefault.socketName = std::nullopt;
    EXPECT_EQ(model.sessionLabels().lastActivity(onDefault), fixture.now);
    // Once the listing is empty, the date goes with it; no earlier activity is remembered.
    pelicarte::testing::listSessions(model.sessionDirectoryService(), {});
    EXPECT_EQ(model.sessionLabels().lastActivity(onDefault), std::nullopt);
}

// ---- Per-session facts and view modes ----

TEST_F(AppModelSessionGroupsTest, SubagentCountsUseExactKeys) {
    const SessionStateKey key{serverA, QStringLiteral("s"), std::nullopt};
    // The count is the sum of two sources under the same key: 2 running subagents and 3 agent
    // children make 5. Asking for the socket "default" matches neither entry and gives 0.
    pelicarte::testing::SampledValues(model.statusSamplingService()).runningSubagents({{key, 2}});
    pelicarte::testing::SampledValues(model.statusSamplingService()).agentChildCounts({{key, 3}});
    EXPECT_EQ(model.sessionLabels().sessionRunningSubagentCount(serverA, "s", std::nullopt), 5);
    EXPECT_TRUE(model.sessionLabels().sessionHasRunningSubagents(serverA, "s", std::nullopt));
    EXPECT_EQ(
        model.sessionLabels().sessionRunningSubagentCount(serverA, "s", QStringLiteral("default")),
        0);
    EXPECT_FALSE(
        model.sessionLabels().sessionHasRunningSubagents(serverA, "s", QStringLiteral("default")));
}

TEST(AppModelSessionViewModes, RecordingWritesOnlyRealChangesOnDurableStorage) {
    const QString key = QStringLiteral("pelicarte.sessionViewModes");
    for (const bool ephemeral : {false, true}) {
        AppModelFixture fixture;
        // Set before the model is made, as the model receives the dependencies then.
        fixture.dependencies.storageIsEphemeral = ephemeral;
        AppModel& model = fixture.make();
        model.sessionViewingService().recordSessionViewMode(QStringLiteral("id"),
                                                     SessionViewMode::reading);
        // The mode is remembered in memory with both kinds of storage; the check after this one is
        // where they differ.
        EXPECT_EQ(model.sessionViewingService().persistedSessionViewModes().value(QStringLiteral("id")),
                  SessionViewMode::reading);
        EXPECT_EQ(fixture.writtenStandard()->contains(key), !ephemeral);
        if (ephemeral)
            continue;
        // The same mode again writes nothing, even over a changed stored value.
        fixture.dependencies.standardDefaults->remove(key);
        model.sessionViewingService().recordSessionViewMode(QStringLiteral("id"),
                                                     SessionViewMode::reading);
        // The stored key was removed behind the model's back. Since the mode in memory hasn't
        // changed, recording it again must not bring the key back.
        EXPECT_FALSE(fixture.writtenStandard()->contains(key));
        model.sessionViewingService().recordSessionViewMode(QStringLiteral("other"),
                                                     SessionViewMode::terminal);
        model.sessionViewingService().removeSessionViewMode(QStringLiteral("id"));
        const QVariantMap stored = fixture.writtenStandard()->value(key).toMap();
        // Adding "other" and removing "id" are real changes, so the key is written again. It ends
        // up with "other" alone, its mode stored as the text "terminal".
        EXPECT_EQ(stored, (QVariantMap{{QStringLiteral("other"), QStringLiteral("terminal")}}));
    }
}

} // namespace app_model_session_groups_test
