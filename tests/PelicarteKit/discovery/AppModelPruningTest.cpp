/*
 * Checks which saved entries go when a tmux session has ended: workspace items and recently used
 * entries are removed, while stars stay. One route compares a whole server listing with what is
 * saved, the other forgets a single named session, and both are held to the rules for matching
 * sockets and to dating only the workspaces they change. The stores are put into the fixture
 * before the model is made, so tests can read back what was written as well as what is published.
 * The last test covers the notices shown when a favorites list cannot be saved.
 */
#include "../model/CuratedListStore.h"
#include "../model/ScriptedServer.h"
#include "../model/SessionEntries.h"

#include "PelicarteCore/persistence/RecentlyUsedStore.h"
#include "PelicarteCore/persistence/StarredSessionsStore.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/storage/StorageNotices.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_pruning_test {

// Loads as an empty list, so a model starts normally, and throws on every save. The text "disk
// full" is what the storage notice has to repeat.
template <typename T> class RefusingStore : public ListStoring<T> {
public:
    QList<T> loadAll() override { return {}; }
    void saveAll(const QList<T>&) override { throw std::runtime_error("disk full"); }
};

class AppModelPruning : public ::testing::Test {
protected:
    // The model is not made here but in make(), which leaves a test free to swap a store first.
    void SetUp() override {
        fixture.dependencies.recentlyUsedStore = recents;
        fixture.dependencies.starredSessionsStore = stars;
    }
    AppModel& make() {
        AppModel& model = fixture.make();
        saveServers(model.savedServersService(), {box, other});
        return model;
    }

    AppModelFixture fixture;
    // Shared with the model's dependencies, so a test can inspect what reached the store and not
    // only what the model publishes.
    std::shared_ptr<InMemoryRecentlyUsedStore> recents =
        std::make_shared<InMemoryRecentlyUsedStore>();
    std::shared_ptr<CuratedListStore<StarredSession>> stars =
        std::make_shared<CuratedListStore<StarredSession>>();
    const Server box = namedServer(QStringLiteral("Box"));
    const Server other = namedServer(QStringLiteral("Other"));
};

TEST_F(AppModelPruning, AListingRemovesGoneSessionsInOnePassAndOnlyOfItsServer) {
    AppModel& model = make();
    // The date a workspace must still carry if the prune left it alone; changed ones are stamped
    // with fixture.now.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1'000, Qt::UTC);
    model.workspaceListService().replaceWorkspaces(
        {workspace("A", {item(box.id, "gone"), item(box.id, "live")}),
         workspace("B", {item(box.id, "gone")}), workspace("C", {item(other.id, "gone")})});
    showRecentlyUsed(fixture,
                     {recent(box.id, "gone"), recent(box.id, "live"), recent(other.id, "gone")});
    showStarred(fixture, {star(box.id, "gone"), star(other.id, "gone")});

    // Only "live" is listed, so "gone" leaves workspaces A and B. B stays as an empty workspace,
    // and C keeps its "gone" because that item belongs to the other server.
    model.sessionDiscoveryService().pruneStaleWorkspaceItems(box.id, {listed("live")});

    const QList<Workspace> saved = fixture.workspaces->loadAll();
    ASSERT_EQ(saved.size(), 3);
    EXPECT_EQ(names(saved[0].items), QStringList{"live"});
    EXPECT_EQ(names(saved[1].items), QStringList{});
    EXPECT_EQ(names(saved[2].items), QStringList{"gone"});
    EXPECT_EQ(saved[0].updatedAt, fixture.now);
    EXPECT_EQ(saved[1].updatedAt, fixture.now);
    EXPECT_EQ(saved[2].updatedAt, old);
    EXPECT_EQ(recents->loadAll(), QList({recent(box.id, "live"), recent(other.id, "gone")}));
    // Stars outlive their sessions, to be shown and reconnected; no listing writes them.
    EXPECT_EQ(stars->writes, 1) << "the list shown";

    // An empty listing with no unanswered socket is a full answer saying that nothing runs, so
    // "live" goes as well. Entries of the other server are still untouched.
    model.sessionDiscoveryService().pruneStaleWorkspaceItems(box.id, {});
    EXPECT_TRUE(model.workspaceList().workspaces().get()[0].items.isEmpty());
    EXPECT_EQ(model.favorites().recentlyUsedSessions().get(), QList({recent(other.id, "gone")}));
    EXPECT_EQ(model.favorites().starredSessions().get(),
              QList({star(box.id, "gone"), star(other.id, "gone")}));
}

// The default socket is one socket however an entry spells it; other names count exactly. A
// socket that failed to answer keeps its entries, whatever the listing lacks.
TEST_F(AppModelPruning, SocketsCompareCanonicallyAndAFailedSocketKeepsItsEntries) {
    struct Case {
        Socket stored;
        QList<Socket> unanswered;
        bool kept;
    };
    // An absent name, "" and "default" all match the listed default socket. "kc" matches nothing
    // listed and goes, unless "kc" itself failed to answer. "KC" is a different name, so the
    // failure of "kc" does not protect it. In the last row the failed default socket is given as
    // absent and still covers an entry spelled "default".
    const QList<Case> cases{
        {std::nullopt, {}, true},
        {QString(""), {}, true},
        {QString("default"), {}, true},
        {QString("kc"), {}, false},
        {QString("kc"), {QString("kc")}, true},
        {QString("KC"), {QString("kc")}, false},
        {QString("default"), {std::nullopt}, true},
    };
    for (const Case& c : cases) {
        AppModel& model = make();
        // The listing has "s" on the default socket only; "t" is listed nowhere.
        model.workspaceListService().replaceWorkspaces(
            {workspace("A", {item(box.id, "s", c.stored), item(box.id, "t", c.stored)})});
        showRecentlyUsed(fixture, {recent(box.id, "s", c.stored)});
        showStarred(fixture, {star(box.id, "s", c.stored)});
        model.sessionDiscoveryService().pruneStaleWorkspaceItems(box.id, {listed("s")},
                                                                 c.unanswered);
        const QStringList expected =
            !Workspace::canonicalSocket(c.stored) ? QStringList{"s"} : QStringList{};
        const QString label = c.stored.value_or("<absent>");
        if (c.kept) {
            // When the socket answered, "s" is found and the unlisted "t" is dropped, leaving 1.
            // When the socket failed, neither can be judged, so both stay and the count is 2.
            EXPECT_EQ(model.workspaceList().workspaces().get()[0].items.size(),
                      c.unanswered.isEmpty() ? 1 : 2)
                << label.toStdString();
            EXPECT_EQ(model.favorites().recentlyUsedSessions().get().size(), 1)
                << label.toStdString();
        } else {
            EXPECT_EQ(names(model.workspaceList().workspaces().get()[0].items), expected)
                << label.toStdString();
            EXPECT_TRUE(model.favorites().recentlyUsedSessions().get().isEmpty())
                << label.toStdString();
        }
        EXPECT_EQ(model.favorites().starredSessions().get().size(), 1) << label.toStdString();
    }
}

TEST_F(AppModelPruning, ForgettingFoldsTheSocketForItemsButNotForRecents) {
    AppModel& model = make();
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1'000, Qt::UTC);
    model.workspaceListService().replaceWorkspaces(
        {workspace("A", {item(box.id, "s"), item(box.id, "s", "kc")}),
         workspace("B", {item(other.id, "s")})});
    // Two entries for one session, differing only in how the default socket is spelled. For
    // recents these are separate, which the next call brings out.
    showRecentlyUsed(fixture, {recent(box.id, "s"), recent(box.id, "s", "default")});
    showStarred(fixture, {star(box.id, "s")});

    // For items "default" also means an absent socket, so the first item goes and the one on "kc"
    // stays. For recents the spelling must be equal, so only the "default" entry goes and the one
    // without a socket remains until the second call names it that way.
    model.sessionDiscoveryService().forgetSessionEverywhere(box.id, "s", QString("default"));
    EXPECT_EQ(model.workspaceList().workspaces().get()[0].items.size(), 1);
    EXPECT_EQ(model.workspaceList().workspaces().get()[0].items[0].socketName, "kc");
    EXPECT_EQ(model.workspaceList().workspaces().get()[0].updatedAt, fixture.now);
    EXPECT_EQ(model.workspaceList().workspaces().get()[1].updatedAt, old);
    EXPECT_EQ(recents->loadAll(), QList({recent(box.id, "s")}));
    EXPECT_EQ(model.favorites().starredSessions().get().size(), 1);

    // Held by no workspace: no workspace changes, the recent entry still goes.
    model.sessionDiscoveryService().forgetSessionEverywhere(box.id, "s", std::nullopt);
    EXPECT_EQ(model.workspaceList().workspaces().get()[0].items.size(), 1);
    EXPECT_TRUE(model.favorites().recentlyUsedSessions().get().isEmpty());
}

TEST_F(AppModelPruning, FailedSavesKeepTheChangeAndSayWhichList) {
    // These replace the stores from SetUp, which works only because make() has not been called
    // yet.
    fixture.dependencies.starredSessionsStore = std::make_shared<RefusingStore<StarredSession>>();
    fixture.dependencies.recentlyUsedStore = std::make_shared<RefusingStore<RecentlyUsedSession>>();
    AppModel& model = make();
    model.favoritesService().toggleStar(box.id, "gone", std::nullopt);
    model.favoritesService().noteRecentlyUsed(box.id, "gone", std::nullopt, fixture.now);

    model.favoritesService().saveRecentlyUsed();
    EXPECT_EQ(model.storageNotices().lastSaveError().get(),
              "Couldn't save your recently-used sessions: disk full.");
    // The second failure takes the place of the first notice, and the source recorded with it
    // moves to the starred list.
    model.favoritesService().saveStarred();
    EXPECT_EQ(model.storageNotices().lastSaveError().get(),
              "Couldn't save your starred sessions: disk full.");
    EXPECT_EQ(model.storageNotices().saveErrorSource(), "starred");
}

} // namespace app_model_pruning_test
