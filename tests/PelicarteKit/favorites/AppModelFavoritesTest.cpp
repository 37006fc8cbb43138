/*
 * Runs the favourites of an AppModel against stores held in memory and a scripted server. Changes
 * go in through favoritesService(), results are read back through favorites(), and the stores'
 * write counts show whether a call saved anything. Session listings decide whether a favourite
 * counts as live, which in turn decides what is shown of its past and whether reconnecting has
 * work to do. The reconnection tests hold the server's answers back, so that the model can be
 * destroyed or asked again while one is still waiting.
 */
#include "../model/CuratedListStore.h"
#include "../model/ScriptedServer.h"
#include "../model/SessionEntries.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/recovery/FavoriteReconnection.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/sampling/StatusSampling.h"

#include "support/RunTask.h"
#include "support/WaitUntil.h"
#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_favorites_test {

// Builds a model with one saved server, box, and keeps hold of the stores and the server script
// the model works with, so that a test can look at both ends.
class AppModelFavorites : public ::testing::Test {
protected:
    AppModelFavorites() {
        // The stores and the script have to be in place before make(), because the model is made
        // from these dependencies. Saving box comes after it, since the service that saves belongs
        // to the model.
        fixture.dependencies.starredSessionsStore = stars;
        fixture.dependencies.recentlyUsedStore = recents;
        scripted.install(fixture);
        fixture.make();
        saveServers(model().savedServersService(), {box});
    }

    AppModel& model() { return *fixture.model; }
    const QList<StarredSession>& starred() { return model().favorites().starredSessions().get(); }
    // A favourite that remembers its conversation and when it was last seen.
    StarredSession remembering(const QString& name, Socket socket = {}) {
        StarredSession result = star(box.id, name, std::move(socket));
        result.claudeConversationId = QStringLiteral("c0ffee");
        result.lastTitle = QStringLiteral("Fix the parser");
        result.launcherCommand = QStringLiteral("claude");
        result.lastSeenConnected = QDateTime::fromSecsSinceEpoch(2'000, Qt::UTC);
        return result;
    }
    void list(const QList<TmuxSession>& sessions) {
        pelicarte::testing::listSessions(model().sessionDirectoryService(), {{box.id, sessions}});
    }

    AppModelFixture fixture;
    // Shared with the model through the dependencies, so entries and writes here are what the
    // model itself has saved.
    std::shared_ptr<CuratedListStore<StarredSession>> stars =
        std::make_shared<CuratedListStore<StarredSession>>();
    std::shared_ptr<CuratedListStore<RecentlyUsedSession>> recents =
        std::make_shared<CuratedListStore<RecentlyUsedSession>>();
    const Server box = namedServer(QStringLiteral("Box"));
    ScriptedServer scripted;
};

TEST_F(AppModelFavorites, SetStarClampsKeepsWhatItRemembersAndMovesToTheFront) {
    const struct {
        std::optional<int> given;
        std::optional<qint64> stored;
    } cases[] = {{0, 1}, {-2, 1}, {12, 9}, {5, 5}, {std::nullopt, std::nullopt}};
    // Each case sets the same star again, so the list stays at one entry. 0 and -2 are raised to
    // 1, 12 is lowered to 9, 5 is kept, and giving no number clears the priority without removing
    // the star.
    for (const auto& c : cases) {
        model().favoritesService().setStar(box.id, "s", std::nullopt, c.given);
        ASSERT_EQ(starred().size(), 1);
        EXPECT_EQ(starred().first().priority, c.stored);
        EXPECT_EQ(model().favorites().starPriority(box.id, "s", std::nullopt),
                  c.stored ? std::optional<int>(static_cast<int>(*c.stored)) : std::nullopt);
        EXPECT_TRUE(model().favorites().isStarred(box.id, "s", std::nullopt));
    }
    EXPECT_EQ(starred().first().starredAt, fixture.now);

    const StarredSession old = remembering("old");
    showStarred(fixture, {star(box.id, "other"), old});
    // The clock moves on, so a star stamped anew would differ from the expected one, which changes
    // in its priority alone and keeps its old starredAt.
    fixture.now = fixture.now.addSecs(60);
    model().favoritesService().setStar(box.id, "old", std::nullopt, 3);
    StarredSession expected = old;
    expected.priority = 3;
    EXPECT_EQ(starred(), QList({expected, star(box.id, "other")}));
    EXPECT_EQ(stars->entries, starred());

    // Toggling drops the star with what it remembered; toggling again stars it afresh.
    model().favoritesService().toggleStar(box.id, "old", std::nullopt);
    EXPECT_EQ(starred(), QList({star(box.id, "other")}));
    model().favoritesService().toggleStar(box.id, "old", std::nullopt);
    EXPECT_EQ(starred().first(), (StarredSession{box.id, "old", std::nullopt, fixture.now}));
    // Nine writes in all: showing a list counts as one, and the three changes are the new priority
    // and the two toggles. Each setting in the loop was saved separately.
    EXPECT_EQ(stars->writes, 5 + 1 + 3) << "the five numbers, the list shown, three changes";
}

TEST_F(AppModelFavorites, UnknownSessionsAreNotWrittenAndSocketsCompareExactly) {
    // QString() is a socket that is present but empty, which is not the same as std::nullopt here.
    showStarred(fixture, {star(box.id, "s", QString())});
    showRecentlyUsed(fixture, {recent(box.id, "s", QString())});
    // Three near misses: an absent socket against the empty one, twice, and a capital S against a
    // small one. None of them may cause a write.
    model().favoritesService().unstar(box.id, "s", std::nullopt);
    model().favoritesService().forgetRecentlyUsed(box.id, "s", std::nullopt);
    model().favoritesService().unstar(box.id, "S", QString());
    EXPECT_EQ(stars->writes, 1) << "the list shown";
    EXPECT_EQ(recents->writes, 1) << "the list shown";
    EXPECT_FALSE(model().favorites().isStarred(box.id, "s", std::nullopt));
    EXPECT_TRUE(model().favorites().isStarred(box.id, "s", QString()));
    EXPECT_FALSE(model().favorites().favorite({box.id, "s", std::nullopt, {}, {}}));

    // Listed without a socket, the "" star shares its row id and so counts as live.
    const SessionRef ref{box.id, "s", QString(), {}, {}};
    // This star remembers no conversation, so while its session is not listed it can be started
    // afresh but not resumed.
    EXPECT_EQ(model().favorites().favoriteLiveState(ref),
              FavoriteReconnect::LiveState::disconnectedFresh);
    list({listed("s")});
    EXPECT_EQ(model().favorites().favoriteLiveState(ref), FavoriteReconnect::LiveState::connected);

    // Now the socket matches exactly, so both removals are saved; the recent list reaches two
    // writes, one for showing it and one for this.
    model().favoritesService().unstar(box.id, "s", QString());
    model().favoritesService().forgetRecentlyUsed(box.id, "s", QString());
    EXPECT_TRUE(stars->entries.isEmpty());
    EXPECT_EQ(recents->writes, 2);
}

TEST_F(AppModelFavorites, AnEndedFavouriteShowsWhatItRemembered) {
    // Has a conversation id but of an unknown agent, and a last title that is empty. Neither is of
    // use, so it counts as having nothing to resume and no title to show.
    StarredSession blank = star(box.id, "blank");
    blank.lastTitle = QString();
    blank.providerSessionRef = ProviderSessionRef{AgentKind::unknown, "abc", {}, {}};
    StarredSession spaces = star(box.id, "spaces");
    // The agent is known here but the id is only white space, which also counts as nothing to
    // resume.
    spaces.providerSessionRef = ProviderSessionRef{AgentKind::codex, " \n", {}, {}};
    StarredSession codex = star(box.id, "codex");
    // A known agent with a real id is enough to resume, even without a claudeConversationId.
    codex.providerSessionRef = ProviderSessionRef{AgentKind::codex, "abc", {}, {}};
    showStarred(fixture, {remembering("claude"), blank, spaces, codex});
    const auto ref = [&](const QString& name) { return SessionRef{box.id, name, {}, {}, {}}; };
    EXPECT_TRUE(model().favorites().liveStarredSessionIds().isEmpty());

    using State = FavoriteReconnect::LiveState;
    EXPECT_EQ(model().favorites().favoriteLiveState(ref("claude")), State::disconnectedResumable);
    EXPECT_EQ(model().favorites().favoriteLiveState(ref("codex")), State::disconnectedResumable);
    EXPECT_EQ(model().favorites().favoriteLiveState(ref("blank")), State::disconnectedFresh);
    EXPECT_EQ(model().favorites().favoriteLiveState(ref("spaces")), State::disconnectedFresh);
    EXPECT_EQ(model().favorites().favoriteLiveState(ref("unstarred")), std::nullopt);
    EXPECT_EQ(model().favorites().rememberedFavoriteTitle(ref("claude")), "Fix the parser");
    EXPECT_EQ(model().favorites().rememberedFavoriteTitle(ref("blank")), std::nullopt);
    EXPECT_EQ(model().favorites().disconnectedFavoriteLastSeen(ref("claude")),
              QDateTime::fromSecsSinceEpoch(2'000, Qt::UTC));

    list({listed("claude"), listed("other", QString("kc"))});
    // "other" was never starred and is in the set all the same: the ids come from the listing,
    // whatever is starred.
    EXPECT_EQ(model().favorites().liveStarredSessionIds(),
              QSet<QString>({StarredSession::rowId(box.id, {}, "claude"),
                             StarredSession::rowId(box.id, QString("kc"), "other")}));
    EXPECT_EQ(model().favorites().favoriteLiveState(ref("claude")), State::connected);
    // The star still stores the title and the time, but both are held back while the session is
    // live.
    EXPECT_EQ(model().favorites().rememberedFavoriteTitle(ref("claude")), std::nullopt);
    EXPECT_EQ(model().favorites().disconnectedFavoriteLastSeen(ref("claude")), std::nullopt);
}

TEST_F(AppModelFavorites, ReconnectingWhatNeedsNoneRunsNothing) {
    showStarred(fixture, {remembering("live")});
    list({listed("live")});
    const SessionRef live{box.id, "live", {}, AwaitingState::agentReady, {}};
    const SessionRef unstarred{box.id, "nobody", {}, {}, {}};
    // A live favourite and a session that is no favourite both come back as they were given, the
    // live one with its agentReady state.
    EXPECT_EQ(runTask(model().favoriteReconnection().reconnectFavorite(live)), live);
    EXPECT_EQ(runTask(model().favoriteReconnection().reconnectFavorite(unstarred)), unstarred);
    EXPECT_EQ(starred(), QList({remembering("live")}));
    EXPECT_EQ(stars->writes, 1) << "the list shown";
}

// A model destroyed while a reconnection waits for its server does nothing more, and the star's
// claim goes with the model instead of being let go in it afterwards. The run ends in an error, so
// the views that await it know the model's windows went too.
TEST_F(AppModelFavorites, AModelDestroyedWhileAReconnectionWaitsDoesNothingMore) {
    showStarred(fixture, {star(box.id, "ended")});
    // Holds back the answer to each command until release(), which keeps the reconnection
    // suspended halfway.
    scripted.hold = [](const QString&) { return true; };
    QCoro::Task<std::optional<SessionRef>> reconnecting =
        model().favoriteReconnection().reconnectFavorite({box.id, "ended", {}, {}, {}});
    // The reconnection must have sent its command before the model goes; otherwise the test would
    // destroy a model on which nobody is waiting.
    ASSERT_TRUE(waitUntil([&] { return !scripted.commands.isEmpty(); }));
    ASSERT_FALSE(reconnecting.isReady());
    const qsizetype sentBefore = scripted.commands.size();
    // The model goes first and the answer comes second, so the coroutine resumes when its model no
    // longer exists.
    fixture.model.reset();
    scripted.release();
    ASSERT_TRUE(waitUntil([&] { return reconnecting.isReady(); }));
    EXPECT_EQ(scripted.commands.size(), sentBefore) << "nothing is sent for a destroyed model";
    EXPECT_EQ(stars->writes, 1) << "the list shown";
    // The error is kept in the task and thrown when its result is taken, so isReady() alone does
    // not show it.
    EXPECT_THROW(runTask(std::move(reconnecting)), CancellationError);
}

// A second click on an ended favourite while its fresh start runs starts no second session.
TEST_F(AppModelFavorites, ASecondReconnectionWhileTheFirstRunsStartsNothing) {
    showStarred(fixture, {star(box.id, "ended")});
    scripted.hold = [](const QString&) { return true; };
    QCoro::Task<std::optional<SessionRef>> first =
        model().favoriteReconnection().reconnectFavorite({box.id, "ended", {}, {}, {}});
    ASSERT_TRUE(waitUntil([&] { return !scripted.commands.isEmpty(); }));
    const qsizetype sentBefore = scripted.commands.size();
    QCoro::Task<std::optional<SessionRef>> second =
        model().favoriteReconnection().reconnectFavorite({box.id, "ended", {}, {}, {}});
    // Ready without any event loop turn: the second call finds the star claimed and leaves before
    // it would wait for the server.
    EXPECT_TRUE(second.isReady());
    EXPECT_EQ(scripted.commands.size(), sentBefore);
    // The starts end with the model, as a closed window's would.
    fixture.model.reset();
    scripted.release();
    ASSERT_TRUE(waitUntil([&] { return first.isReady() && second.isReady(); }));
    // No session comes back here, unlike for a favourite that needs no reconnection, which gets
    // its own ref returned.
    EXPECT_EQ(runTask(std::move(second)), std::nullopt);
}

TEST_F(AppModelFavorites, SessionStatusMatchesTheSocketExactly) {
    // The state is stored under an absent socket. Asking with the empty one finds nothing,
    // stricter than the live state of a favourite, which compares row ids and takes the two for
    // the same.
    pelicarte::testing::SampledValues(model().statusSamplingService())
        .states({{SessionStateKey{box.id, "s", std::nullopt}, AwaitingState::agentBusy}});
    EXPECT_EQ(model().statusSampling().publishedState({box.id, "s", std::nullopt}),
              AwaitingState::agentBusy);
    EXPECT_EQ(model().statusSampling().publishedState({box.id, "s", QString()}), std::nullopt);
}

} // namespace app_model_favorites_test
