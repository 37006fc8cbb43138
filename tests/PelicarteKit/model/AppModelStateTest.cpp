/*
 * Checks the state an AppModel publishes and the small values derived from it: the order in which
 * subscribers hear of a change, identity texts, notice wording, the owner of a save error and the
 * steering flag. Stores that refuse to save are injected before the model is made, so that errors
 * come up through the normal save paths. Several tests then call bootstrap(), which repairs and
 * recomputes state, and compare the values before and after. The identity and notice tests need no
 * model and check plain values.
 */
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/creation/SessionCreation.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/steering/Steering.h"
#include "PelicarteKit/storage/StorageNotices.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::hideServers;
using pelicarte::testing::runTask;
using pelicarte::testing::savedServerList;
using pelicarte::testing::saveServers;

namespace app_model_state_test {

// Contains the hex letters a to f, so its upper-case and lower-case spellings differ, which the
// identity test depends on.
const QUuid serverA = QUuid::fromString(QStringLiteral("12345678-9abc-def0-1234-56789abcdef0"));

// Only the id and the host vary; port and user are the same for each server made here.
Server server(const QUuid& id, const QString& host) {
    Server s;
    s.id = id;
    s.hostname = host;
    s.port = 22;
    s.username = QStringLiteral("me");
    return s;
}

// Fails saves with a fixed reason until told otherwise.
class FailingWorkspaceStore final : public WorkspaceStoring {
public:
    // Starts the model without stored workspaces, so whatever it saves later is of its own making.
    QList<Workspace> loadAll() override { return {}; }
    // Throws before the assignment, so saved holds the last list that was accepted and stays empty
    // until then.
    void saveAll(const QList<Workspace>& list) override {
        if (failing)
            throw std::runtime_error("disk full");
        saved = list;
    }
    bool failing = true;
    QList<Workspace> saved;
};

// Loads what the test put into stored but refuses each save, with no switch to turn that off. An
// error it causes therefore has to be cleared through noteSaveSucceeded().
class FailingSteeringConfigStore final : public SteeringConfigStoring {
public:
    QList<PerSessionSteeringConfig> loadAll() override { return stored; }
    void saveAll(const QList<PerSessionSteeringConfig>&) override {
        throw std::runtime_error("read-only");
    }
    QList<PerSessionSteeringConfig> stored;
};

TEST(AppModelState, SubscriberSeesTheOldListWhileTheNewOneIsDelivered) {
    AppModelFixture fixture;
    AppModel& model = fixture.make();
    const QList<Server> first{server(serverA, "a")};
    saveServers(model.savedServersService(), first);

    QObject context;
    std::vector<std::pair<qsizetype, qsizetype>> seen; // (delivered, stored during delivery)
    // Subscribing delivers the current list at once, which gives the first entry in seen without
    // any write.
    model.savedServers().servers().subscribe(&context, [&](const QList<Server>& delivered) {
        seen.emplace_back(delivered.size(), savedServerList(model.savedServers()).size());
    });
    int announcements = 0;
    // Connected after the first save, so just the two writes below are counted.
    QObject::connect(&model.savedServers().servers(), &PublishedNotifier::aboutToChange,
                     [&] { ++announcements; });
    saveServers(model.savedServersService(), {});
    saveServers(model.savedServersService(), {}); // equal writes announce and deliver too

    // The subscription sees {1, 1}. The clearing write delivers 0 servers while 1 is still stored,
    // giving {0, 1}, so a subscriber must use the list it is handed and not read the model back.
    // The equal write gives {0, 0}.
    EXPECT_EQ(seen, (std::vector<std::pair<qsizetype, qsizetype>>{{1, 1}, {0, 1}, {0, 0}}));
    EXPECT_EQ(announcements, 2);
}

TEST(AppModelState, IdentityStringsAndKeys) {
    const SessionStateKey key{serverA, "work-1", std::nullopt};
    // The parts are server, socket and session name, joined by bars. An absent socket leaves its
    // place empty, hence the two bars in a row.
    EXPECT_EQ(key.identity(), "12345678-9ABC-DEF0-1234-56789ABCDEF0||work-1");
    // The upper-case server text is the identity: a lower-case spelling does not match it.
    EXPECT_NE(key.identity(), serverA.toString(QUuid::WithoutBraces) + "||work-1");
    // "default" is kept as given, and an empty socket is another key with the same identity.
    EXPECT_EQ((SessionStateKey{serverA, "s", QString("default")}.identity()),
              "12345678-9ABC-DEF0-1234-56789ABCDEF0|default|s");
    const SessionStateKey empty{serverA, "work-1", QString("")};
    // The keys differ although their identity texts are equal, so the text cannot replace the key
    // where an absent and an empty socket must stay apart.
    EXPECT_NE(empty, key);
    EXPECT_EQ(empty.identity(), key.identity());
    // Three keys go in and the repeated one is dropped, leaving two. This also needs hashing and
    // equality to agree on the difference between an absent and an empty socket.
    EXPECT_EQ(QSet<SessionStateKey>({key, empty, key}).size(), 2);
    EXPECT_EQ(QSet<LiveTitleKey>({{serverA, "s", std::nullopt}, {serverA, "s", QString()}}).size(),
              2);
}

TEST(AppModelState, NoticeTextsByteForByte) {
    // The count selects the wording: 1 gives "entry" and 2 gives "entries", with the rest of the
    // text unchanged.
    EXPECT_EQ(ServerLoadNotice::discardedCorruptServerEntries(1).message(),
              "We couldn't read 1 saved server entry, so we kept the rest of your servers and "
              "repaired the saved list. Take a quick look, and re-add anything that's missing.");
    EXPECT_EQ(ServerLoadNotice::discardedCorruptServerEntries(2).message(),
              "We couldn't read 2 saved server entries, so we kept the rest of your servers and "
              "repaired the saved list. Take a quick look, and re-add anything that's missing.");
    EXPECT_EQ(ServerLoadNotice::restoredFromBackup().message(),
              "We couldn't read your saved servers, so we restored them from a recent automatic "
              "backup. They should all be here \u2014 take a quick look, and re-add any that are "
              "missing.");
    EXPECT_EQ(ServerLoadNotice::couldNotRead().message(),
              "Pelicarte couldn't read your saved servers and had no backup to restore them from. "
              "Your list is empty for now \u2014 you can add a server again, or import a workspace "
              "export from Settings if you saved one.");

    // A list that was repaired or restored is no problem, even with several entries lost; only the
    // unreadable list without a backup is one.
    EXPECT_FALSE(ServerLoadNotice::discardedCorruptServerEntries(3).isProblem());
    EXPECT_FALSE(ServerLoadNotice::restoredFromBackup().isProblem());
    EXPECT_TRUE(ServerLoadNotice::couldNotRead().isProblem());
    // The count is part of equality, not just the kind of notice.
    EXPECT_NE(ServerLoadNotice::discardedCorruptServerEntries(1),
              ServerLoadNotice::discardedCorruptServerEntries(2));
}

TEST(AppModelState, SaveErrorsBelongToTheirSource) {
    AppModelFixture fixture;
    const auto configs = std::make_shared<FailingSteeringConfigStore>();
    configs->stored = {{serverA, QString("default"), "s", SteeringMode::suggest, {}, {}, {}}};
    fixture.dependencies.steeringConfigStore = configs;
    const auto workspaces = std::make_shared<FailingWorkspaceStore>();
    fixture.dependencies.workspaceStore = workspaces;
    AppModel& model = fixture.make();

    model.workspaceListService().saveWorkspaces();
    // The text after the colon is what() of the exception the store threw, so "disk full" here and
    // "read-only" below come from the two stores.
    EXPECT_EQ(model.storageNotices().lastSaveError().get(),
              "Couldn't save your workspaces: disk full. Recent "
              "changes may be lost when the app quits.");
    EXPECT_EQ(model.storageNotices().saveErrorSource(), "workspaces");

    // The steering repair at bootstrap saves, fails, and takes the error over.
    runTask(model.bootstrap());
    EXPECT_EQ(model.storageNotices().lastSaveError().get(),
              "Couldn't save steering settings: read-only");
    EXPECT_EQ(model.storageNotices().saveErrorSource(), "steeringConfigs");
    // A success reported for another source must leave the current error alone. Workspaces failed
    // first, but the error now belongs to steeringConfigs, and just that source can clear it.
    model.storageNoticesService().noteSaveSucceeded("workspaces");
    EXPECT_EQ(model.storageNotices().saveErrorSource(), "steeringConfigs");
    model.storageNoticesService().noteSaveSucceeded("steeringConfigs");
    EXPECT_EQ(model.storageNotices().lastSaveError().get(), std::nullopt);
    EXPECT_EQ(model.storageNotices().saveErrorSource(), std::nullopt);

    // A save with nothing to repair still writes the list and clears its own error.
    model.workspaceListService().saveWorkspaces();
    // The save just above still failed and set an error again, so the next one shows that a real
    // success clears it.
    workspaces->failing = false;
    model.workspaceListService().saveWorkspaces();
    EXPECT_EQ(model.storageNotices().lastSaveError().get(), std::nullopt);
    EXPECT_EQ(workspaces->saved, model.workspaceList().workspaces().get());
    // One workspace is saved although the store loaded none, so the model provides it itself.
    EXPECT_EQ(workspaces->saved.size(), 1);
}

TEST(AppModelState, SmallDerivedValues) {
    AppModelFixture fixture;
    AppModel& model = fixture.make();
    EXPECT_EQ(model.sessionDirectory().totalLiveSessionCount(), 0);
    pelicarte::testing::listSessions(
        model.sessionDirectoryService(),
        {{serverA, {TmuxSession{}, TmuxSession{}}}, {QUuid::createUuid(), {TmuxSession{}}}});
    // Hiding serverA does not take its two sessions out of the total, which stays 2 + 1 = 3.
    hideServers(model.savedServersService(), {serverA});
    EXPECT_EQ(model.sessionDirectory().totalLiveSessionCount(), 3);

    model.sessionCreationService().noteMissingLauncher(
        MissingLauncherHint{serverA, "s", "kc next"});
    // A dismissal has to name the hint's own session: "other" leaves it standing and "s" removes
    // it.
    model.sessionCreationService().dismissMissingLauncherHint(serverA, "other");
    EXPECT_TRUE(model.sessionCreationService().missingLauncherHint().get());
    model.sessionCreationService().dismissMissingLauncherHint(serverA, "s");
    EXPECT_FALSE(model.sessionCreationService().missingLauncherHint().get());
}

// The flag needs a key that is present, not empty and not expired. It is checked once after make()
// and once more after bootstrap() with the sign-in state turned round.
TEST(AppModelState, SignedInKeyDecidesTheSteeringFlag) {
    struct Case {
        std::optional<QString> key;
        bool expired;
        bool expected;
    };
    for (const Case& c : {Case{"k", false, true}, Case{"k", true, false},
                          Case{std::nullopt, false, false}, Case{"", false, false}}) {
        AppModelFixture fixture;
        if (c.key)
            fixture.gateway.signIn(*c.key);
        if (c.expired)
            fixture.gateway.expire();
        AppModel& model = fixture.make();
        EXPECT_EQ(model.steering().hasSteeringAPIKey().get(), c.expected);
        // Bootstrap works it out again from the state at that time.
        if (c.expired)
            fixture.gateway.signIn(*c.key);
        else
            fixture.gateway.expire();
        runTask(model.bootstrap());
        // The expected value flips with the state: the expired "k" has signed in again and gives
        // true, while the other three cases have been expired and give false.
        EXPECT_EQ(model.steering().hasSteeringAPIKey().get(),
                  c.key.value_or("") != "" && c.expired);
    }
}

TEST(AppModelState, DefaultSeamsSleepUntilCancelledAndMakeAFactory) {
    AppModelFixture fixture;
    const AppModel& model = fixture.make();
    EXPECT_NO_THROW(runTask(model.commandPollingSleep(1'000'000, CancellationToken())));
    const CancellationToken cancelled;
    cancelled.cancel();
    // This sleep is 3.6 million times as long as the one above. The test ends promptly because the
    // token is cancelled beforehand, and the sleep must report that by throwing instead of
    // returning early.
    EXPECT_THROW(runTask(model.commandPollingSleep(3'600'000'000'000, cancelled)),
                 CancellationError);
    // The test sets no factory itself, so this one is what the service has by default.
    EXPECT_NE(fixture.serverConnectionsService().backgroundConnectionFactory(), nullptr);
}

} // namespace app_model_state_test
