/*
 * Runs an AppModel built on fakes through connectivity recovery, API key changes, automatic
 * backups and the settings sync at launch. A test first sets the fixture's dependencies and
 * sign-in, then makes the model, then emits a trigger or starts a task and reads the published
 * values. Time belongs to the test: fixture.now is the clock the model goes by, and waits on the
 * sleeper end when it is advanced. Observers run on a later turn, so their effects are checked
 * after ManualSleeper::drain(), and a check before it shows that nothing ran inside the change
 * itself.
 */
#include "CallLog.h"
#include "PelicarteKit/account/GatewaySession.h"

#include "PelicarteKit/account/ProfileAvatar.h"
#include "PelicarteKit/account/SettingsSyncFetching.h"
#include "PelicarteKit/backup/CloudBackup.h"
#include "PelicarteKit/backup/SettingsSync.h"
#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/steering/Steering.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/model/SettingsSyncError.h"

#include "fakes/FakeIdentityService.h"
#include "support/model/IdentityServiceAt.h"

#include <QNetworkAccessManager>
#include <QTest>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace std::chrono_literals;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::CallLog;
using pelicarte::testing::ManualSleeper;
using pelicarte::testing::runTask;
using pelicarte::testing::SleepingModelFixture;

namespace app_model_recovery_test {

// Protected inheritance is enough here, because each TEST_F body is a class derived from this one
// and so reaches make(), fixture and sleeper.
class AppModelRecoveryTest : public ::testing::Test, protected SleepingModelFixture {};

// The account's settings: each fetch answers the snapshot (or fails), each push is noted at the
// sleeper's time when one is given.
class ScriptedSettingsSync final : public SettingsSyncFetching {
public:
    // The key is noted before the failure is thrown, so a refused request still counts in
    // requests. As this is a coroutine, the exception reaches the caller when it awaits the task.
    QCoro::Task<SettingsSyncSnapshot> fetch(QString apiKey) override {
        requests.append(apiKey);
        if (failure)
            throw *failure;
        co_return snapshot;
    }
    // Ignores what is sent and answers the snapshot's own version, so a push succeeds even while
    // failure is set.
    QCoro::Task<qint64> push(SettingsSyncPayload, std::optional<qint64>, QString) override {
        if (sleeper)
            pushedAt.append(sleeper->elapsed());
        co_return snapshot.version;
    }
    QStringList requests;
    std::optional<SettingsSyncError> failure;
    SettingsSyncSnapshot snapshot;
    // Borrowed, not owned: it has to outlive the client. While it is null, pushes succeed but
    // leave no entry in pushedAt.
    const ManualSleeper* sleeper = nullptr;
    QList<double> pushedAt;
};

// Two different triggers share one window, measured from the first to the second. The lower edge
// is inclusive: 1.499 s after the activation the wake is dropped and the tick stays 1, while at
// exactly 1.5 s it counts and the tick is 2.
TEST_F(AppModelRecoveryTest, TriggersInsideOneAndAHalfSecondsAreDropped) {
    struct Case {
        double gapSeconds;
        qint64 ticks;
    };
    for (const Case c : {Case{1.0, 1}, Case{1.499, 1}, Case{1.5, 2}, Case{3.0, 2}}) {
        // A new model for each case starts again from tick 0, whereas the fixture's clock keeps
        // running on from the case before.
        AppModel& model = make();
        Q_EMIT fixture.recoveryTriggers->applicationActivated();
        fixture.now = fixture.now.addMSecs(qint64(c.gapSeconds * 1000));
        Q_EMIT fixture.recoveryTriggers->machineWoke();
        EXPECT_EQ(model.serverConnections().connectivityRecoveryTick().get(), c.ticks)
            << c.gapSeconds;
    }
}

TEST_F(AppModelRecoveryTest, OnlyANetworkPathBecomingUsableTicks) {
    AppModel& model = make();
    // Reports one path state and returns the running total of ticks, not the change. The ten
    // seconds put each report well outside the 1.5 second window, so a tick that stays away is due
    // to the path state and not to the window.
    const auto path = [&](bool satisfied) {
        fixture.now = fixture.now.addSecs(10);
        Q_EMIT fixture.recoveryTriggers->networkPathChanged(satisfied);
        ManualSleeper::drain();
        return model.serverConnections().connectivityRecoveryTick().get();
    };
    EXPECT_EQ(path(false), 0); // the first report only records
    EXPECT_EQ(path(true), 1);
    EXPECT_EQ(path(true), 1);
    EXPECT_EQ(path(false), 1);
    EXPECT_EQ(path(true), 2);

    // With ephemeral storage even an activation, which ticks at once in the test above, leaves the
    // count at 0. The flag is set before make() so that the new model is built with it.
    fixture.dependencies.storageIsEphemeral = true;
    AppModel& ephemeral = make();
    Q_EMIT fixture.recoveryTriggers->applicationActivated();
    EXPECT_EQ(ephemeral.serverConnections().connectivityRecoveryTick().get(), 0);
}

// ---- Observers ----

TEST_F(AppModelRecoveryTest, OnlyARealChangeOfTheApiKeyRefreshesTheAvatar) {
    fixture.gateway.signIn(QStringLiteral("key-1"));
    // A refresh while signed in asks for the identity service once and learns the profile.
    pelicarte::fakes::FakeIdentityService service;
    // Three replies are scripted although two lookups are expected, so one lookup too many would
    // still be answered and would show in the count.
    service.script("me", QList<pelicarte::fakes::HttpReply>(
                             3, {200, {{"Content-Type", "application/json"}}, R"({"id":"u1"})"}));
    QNetworkAccessManager network;
    const auto identity =
        std::make_shared<pelicarte::testing::IdentityServiceAt>(network, service.address());
    fixture.dependencies.identityService = identity;
    fixture.dependencies.loopSleep = sleeper.sleeping();
    AppModel& model = CallLog::make(fixture);
    EXPECT_EQ(identity->lookups(), 0); // delivered later
    ManualSleeper::drain();
    EXPECT_EQ(identity->lookups(), 1);
    EXPECT_TRUE(model.steering().hasSteeringAPIKey().get());

    // Signing in with key-1 again and with key-2 twice is one real change, from key-1 to key-2, so
    // the lookups go from 1 to 2.
    for (const auto& key :
         {QStringLiteral("key-1"), QStringLiteral("key-2"), QStringLiteral("key-2")})
        fixture.gateway.signIn(key);
    ManualSleeper::drain();
    EXPECT_EQ(identity->lookups(), 2);
    // The profile arrives over a real local connection, which the manual sleeper does not drive,
    // hence a wait in real time of up to five seconds.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return model.profileAvatar().profileUserId().has_value(); }, 5000));
    fixture.gateway.signOut();
    ManualSleeper::drain();
    EXPECT_FALSE(model.profileAvatar().profileUserId()) << "signing out refreshes and forgets it";
    EXPECT_EQ(identity->lookups(), 2);
    EXPECT_FALSE(model.steering().hasSteeringAPIKey().get());

    fixture.gateway.signIn(QStringLiteral("key-3"));
    // The key is set and expires before any observer has run, so after the drain the flag reflects
    // the expired state.
    fixture.gateway.expire();
    ManualSleeper::drain();
    EXPECT_FALSE(model.steering().hasSteeringAPIKey().get());
    fixture.gateway.signIn(QStringLiteral("key-3"));
    EXPECT_FALSE(model.steering().hasSteeringAPIKey().get()); // not inside the change
    ManualSleeper::drain();
    EXPECT_TRUE(model.steering().hasSteeringAPIKey().get());
}

TEST_F(AppModelRecoveryTest, OneBackupFollowsTheStartAndABurstOfEditsGivesOneMore) {
    auto client = std::make_shared<ScriptedSettingsSync>();
    client->sleeper = &sleeper;
    fixture.dependencies.settingsSyncClient = client;
    fixture.gateway.signIn(QStringLiteral("k"));
    AppModel& model = make();
    // The second start must not add a second loop: one push, at 5 seconds, is expected below.
    model.settingsSync().startAutoCloudBackup();
    model.settingsSync().startAutoCloudBackup();
    sleeper.advance(6s);
    EXPECT_EQ(client->pushedAt, QList<double>({5}));
    // The burst ends on a changed switch, so that its backup has something new to send.
    const bool before = model.preferencesService().notifyOnSessionReady().get();
    // The edits fall at 6, 8 and 10 seconds. Each one restarts the five second wait, so the single
    // backup comes at 10 + 5 = 15 rather than at 11 or 13.
    for (const bool value : {!before, before, !before}) {
        model.preferencesAsking().setSwitch(Preferences::Switch::notifyOnSessionReady, value);
        sleeper.advance(2s);
    }
    sleeper.advance(10s);
    EXPECT_EQ(client->pushedAt, QList<double>({5, 15}));
}

// ---- Settings sync at launch ----

TEST_F(AppModelRecoveryTest, TheLaunchSyncMergesOnlyWhatItCanRead) {
    struct Case {
        const char* name;
        std::optional<QString> apiKey;
        std::optional<SettingsSyncError> failure;
        std::optional<qint64> schemaVersion; // none: a record without settings
        // What the launch sync should leave behind. A record without settings still has its
        // version recorded though nothing is merged, while a schema one above the current 9 leaves
        // no trace, not even the version. Of the two failures, 401 expires the session and 500
        // does not.
        bool requested, expired, versionRecorded, merged;
    };
    const Case cases[] = {
        {"no key", std::nullopt, std::nullopt, 9, false, false, false, false},
        {"empty key", QString(), std::nullopt, 9, false, false, false, false},
        {"401", "k", SettingsSyncError::badResponse(401, {}), 9, true, true, false, false},
        {"500", "k", SettingsSyncError::badResponse(500, {}), 9, true, false, false, false},
        {"no payload", "k", std::nullopt, std::nullopt, true, false, true, false},
        {"newer schema", "k", std::nullopt, 10, true, false, false, false},
        {"current schema", "k", std::nullopt, 9, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own fixture, because a version or sync time written by one case would
        // otherwise be found by the next.
        AppModelFixture local;
        auto client = std::make_shared<ScriptedSettingsSync>();
        client->failure = c.failure;
        client->snapshot.version = 42;
        // The fresh ids mean that an equal tag, prompt or steering prompt in the model can have
        // come from this snapshot alone.
        const Tag tag{QUuid::createUuid(), QStringLiteral("backed up"), TagColor::blue, {}};
        const CannedPrompt prompt{
            QUuid::createUuid(), QStringLiteral("Go"), QStringLiteral("go on"), {}};
        const SteeringPrompt steering{QUuid::createUuid(), QStringLiteral("S"), QStringLiteral("b"),
                                      false, false};
        // Without a schema version the payload stays unset, which makes the "no payload" record:
        // version 42 and nothing else.
        if (c.schemaVersion) {
            SettingsSyncPayload& payload = client->snapshot.payload.emplace();
            payload.schemaVersion = *c.schemaVersion;
            payload.workspaces = {{QStringLiteral("backed up"), -1, {}}};
            payload.tags = {tag};
            payload.cannedPrompts = {prompt};
            payload.steeringPrompts = {steering};
        }
        local.dependencies.settingsSyncClient = client;
        // The empty key does sign in, unlike the missing one, and still must not lead to a
        // request.
        if (c.apiKey)
            local.gateway.signIn(*c.apiKey);
        AppModel& model = local.make();
        runTask(model.settingsSync().autoSyncFromCloudOnLaunch());

        EXPECT_EQ(client->requests.size(), c.requested ? 1 : 0);
        EXPECT_EQ(local.dependencies.gatewaySession->sessionExpired().get(), c.expired);
        const auto written = local.writtenStandard();
        EXPECT_EQ(written->contains(QStringLiteral("pelicarte.cloudSyncVersion")),
                  c.versionRecorded);
        EXPECT_EQ(model.cloudBackup().lastCloudSyncAt().get().has_value(), c.merged);
        EXPECT_EQ(written->contains(QStringLiteral("pelicarte.cloudSyncAt")), c.merged);
        const auto& workspaces = model.workspaceList().workspaces().get();
        // Matched by name among all workspaces, since the model may hold others beside the merged
        // one.
        EXPECT_EQ(std::ranges::any_of(workspaces,
                                      [](const Workspace& w) { return w.name == "backed up"; }),
                  c.merged);
        EXPECT_EQ(model.curation().tags().get().contains(tag), c.merged);
        EXPECT_EQ(model.curation().cannedPrompts().get().contains(prompt), c.merged);
        EXPECT_EQ(model.steering().steeringPrompts().get().contains(steering), c.merged);
        if (c.merged) {
            EXPECT_EQ(model.cloudBackup().lastCloudSyncAt().get(), local.now);
        }
    }
}

} // namespace app_model_recovery_test
