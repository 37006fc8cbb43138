/*
 * Checks how an AppModel backs its settings up to an account, restores them from it and keeps them
 * in step automatically. Most tests build a Device, which joins a model with in-memory stores, a
 * hand-driven sleeper and the real sync client talking to a fake account; the fake counts requests
 * and keeps the document that several devices can share. Debounce time passes when a test calls
 * settle, so the usual order is to change a setting, settle, then count PUT requests or read the
 * pushed bodies. Versions tie the steps together: a backup sends the version the device last
 * stored, and the account refuses it once it has moved on. The last test uses a client whose
 * answers are held, so that the model can be destroyed in mid-request.
 */
#include "../model/ManualSleeper.h"
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/account/HeldSettingsSync.h"
#include "PelicarteKit/account/SettingsSyncClient.h"
#include "PelicarteKit/backup/CloudBackup.h"
#include "PelicarteKit/backup/SettingsSync.h"
#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/steering/Steering.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/concurrency/TimerTimeout.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/WorkspaceSyncHash.h"
#include "PelicarteCore/persistence/InMemoryListStore.h"

#include "fakes/FakeSettingsSyncService.h"
#include "support/WaitUntil.h"
#include "support/model/AppModelFixture.h"
#include "support/model/IdentityServiceAt.h"
#include "support/model/ListedSessions.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace std::chrono_literals;
using pelicarte::fakes::FakeSettingsSyncService;
using pelicarte::fakes::HttpReply;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::HeldSettingsSync;
using pelicarte::testing::ManualSleeper;
using pelicarte::testing::namedServer;
using pelicarte::testing::runTask;
using pelicarte::testing::saveServers;
using pelicarte::testing::waitUntil;

namespace app_model_cloud_backup_test {

// A fixed moment keeps the records independent of the clock. Their ids are fresh on each call, so
// two tags made with the same name are still different tags.
const QDateTime created = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// A list store whose Nth write from now on fails (0: none).
template <typename T> class BreakingListStore final : public InMemoryListStore<T> {
public:
    void saveAll(const QList<T>& entries) override {
        // The && stops at a zero failOnWrite, so writes made before the store is armed are not
        // counted. With failOnWrite = 1 the next write throws and leaves the count at 1; the
        // writes after it reach 2, 3 and so on and succeed again, so one arming gives one failure.
        if (failOnWrite > 0 && ++m_writes == failOnWrite)
            throw std::runtime_error("disk full");
        // The throw comes before this call, so a failed write leaves the previously stored list
        // whole.
        InMemoryListStore<T>::saveAll(entries);
    }
    int failOnWrite = 0;

private:
    int m_writes = 0;
};

Tag tagNamed(const QString& name) {
    return {QUuid::createUuid(), name, TagColor::green, created};
}

CannedPrompt promptNamed(const QString& label) {
    return {QUuid::createUuid(), label, label + QStringLiteral(" body"), created};
}

SteeringPrompt steeringNamed(const QString& label) {
    return {QUuid::createUuid(), label, QStringLiteral("steer"), false, false};
}

// The first text stays empty because the tests tell launchers apart by command or by id.
TerminalLauncher launcher(const QString& command) {
    return {QUuid::createUuid(), QString(), command};
}

// One device: a model over in-memory stores and its own defaults, signed in, backing up to the
// shared fake account through the real client.
class Device {
public:
    // Everything the model depends on is put into fixture.dependencies, and the sign-in is done,
    // before make() builds the model. A dependency replaced after that point would not be part of
    // the construction. Two devices on one account pass different keys.
    explicit Device(FakeSettingsSyncService& account, const QString& key = QStringLiteral("key")) {
        fixture.dependencies.tagStore = tags;
        fixture.dependencies.cannedPromptsStore = prompts;
        fixture.dependencies.steeringPromptStore = steeringPrompts;
        fixture.dependencies.loopSleep = sleeper.sleeping();
        // The real client is wrapped in a HeldSettingsSync, so a test can stop its traffic with
        // hold() and let it go on with release(), while requests still end at the fake account's
        // address.
        sync = std::make_shared<HeldSettingsSync>(std::make_shared<SettingsSyncClient>(
            std::make_shared<pelicarte::testing::IdentityServiceAt>(network, account.address())));
        fixture.dependencies.settingsSyncClient = sync;
        fixture.gateway.signIn(key);
        model = &fixture.make();
    }

    // A status that was not set yet reads as empty text, so tests can compare it with plain
    // strings.
    QString status() const {
        return model->cloudBackupService().cloudSyncStatus().get().value_or(QString());
    }
    // Reads the version from the written defaults rather than from the model, so it shows what was
    // really persisted. A device that has stored no version gives 0.
    qint64 storedVersion() const {
        return fixture.writtenStandard()->value(CloudBackup::versionKey, 0).toLongLong();
    }
    // Lets the debounce run out and the backup it starts finish.
    void settle(std::chrono::milliseconds by = 5s) {
        // Advancing the sleeper fires the debounce if enough time has passed, and the wait then
        // lets the started requests finish. The default of 5 s equals the debounce; a shorter step
        // lets a test stop before the backup starts, as 2 s or 4 s do below.
        sleeper.advance(by);
        // A fatal assertion in a helper returns from the helper alone: the calling test records
        // the failure but goes on to its next line.
        ASSERT_TRUE(waitUntil([this] { return !model->settingsSync().autoBackupRunning(); }));
    }

    AppModelFixture fixture;
    QNetworkAccessManager network;
    std::shared_ptr<HeldSettingsSync> sync;
    // Starts from fixture.now, so fixture has to be declared before this member: members are
    // initialised in the order of their declaration.
    ManualSleeper sleeper{fixture.now};
    std::shared_ptr<BreakingListStore<Tag>> tags = std::make_shared<BreakingListStore<Tag>>();
    std::shared_ptr<BreakingListStore<CannedPrompt>> prompts =
        std::make_shared<BreakingListStore<CannedPrompt>>();
    std::shared_ptr<BreakingListStore<SteeringPrompt>> steeringPrompts =
        std::make_shared<BreakingListStore<SteeringPrompt>>();
    // Points at the model that fixture makes and holds; a Device does not delete it.
    AppModel* model = nullptr;
};

// An account whose every answer waits until the test lets them all go; it holds no backup.
class HeldSyncClient final : public SettingsSyncFetching {
public:
    QCoro::Task<SettingsSyncSnapshot> fetch(QString) override {
        co_await held();
        // Version 7 here and 8 from push are both different from 0, the value read when nothing is
        // stored. A version that was stored by mistake would therefore show up in the test.
        co_return SettingsSyncSnapshot{std::nullopt, 7, std::nullopt, {}};
    }
    QCoro::Task<qint64> push(SettingsSyncPayload, std::optional<qint64>, QString) override {
        co_await held();
        co_return 8;
    }
    void release() {
        // The list is emptied before the timers start, so a call that arrives later waits for a
        // release of its own. Starting a zero-interval timer does not resume the caller at once:
        // the coroutine goes on when the event loop next runs, after release() has returned.
        for (const std::shared_ptr<QTimer>& answer : std::exchange(m_waiting, {}))
            answer->start();
    }
    // Counts fetches and pushes together, at the moment they arrive and not when they are
    // answered.
    int calls = 0;

private:
    // Parks the calling coroutine on a timer that nobody has started, so it waits without limit
    // until release() starts it. The timer is shared between this frame and m_waiting, which keeps
    // it alive after release() has dropped the list.
    QCoro::Task<void> held() {
        ++calls;
        const auto answer = std::make_shared<QTimer>();
        answer->setSingleShot(true);
        answer->setInterval(0);
        m_waiting.push_back(answer);
        co_await TimerTimeout(*answer);
    }
    std::vector<std::shared_ptr<QTimer>> m_waiting;
};

class AppModelCloudBackupTest : public ::testing::Test {
protected:
    // Built anew for each test, so versions and request counts start afresh. It belongs to the
    // test object and thus outlives the devices, which are locals of the test bodies.
    FakeSettingsSyncService account;
};

TEST_F(AppModelCloudBackupTest, SnapshotTakesLaunchersAndSortedHashesOfSavedServers) {
    Device device(account);
    AppModel& model = *device.model;
    const TerminalLauncher claude = launcher(QStringLiteral("claude"));
    // The list holds one of each awkward entry: a command with spaces around it, a blank one and a
    // second launcher with the default's command. Trimming turns " codex " into a duplicate of
    // "codex", and the blank entry is dropped, which leaves codex and claude as alternates.
    model.preferencesAsking().replaceTerminalLaunchers(
        {claude, launcher("codex"), launcher(" codex "), launcher("   "), launcher("claude")});
    model.preferencesAsking().chooseDefaultLauncher(claude.id);
    const Server kept = namedServer(QStringLiteral("Kept"));
    const QUuid deleted = QUuid::createUuid();
    saveServers(model.savedServersService(), {kept});
    const auto item = [](const QUuid& serverId, const QString& session) {
        WorkspaceItem made;
        made.id = QUuid::createUuid();
        made.serverId = serverId;
        made.tmuxSessionName = session;
        return made;
    };
    // Two of the three items belong to the saved server and give hashes; "gone" points to a server
    // that is not saved and gives none. The hash already pending in the workspace has to travel on
    // beside the new ones, otherwise a backup from this device would lose a session it could not
    // match.
    Workspace filed{.id = QUuid::createUuid(),
                    .name = QStringLiteral("Filed"),
                    .items = {item(kept.id, "zeta"), item(deleted, "gone"), item(kept.id, "alpha")},
                    .sortIndex = 2,
                    .createdAt = created,
                    .updatedAt = created,
                    .syncedSessionHashes = QStringList{"0-pending"}};
    Workspace orphaned = filed;
    orphaned.name = QStringLiteral("Orphaned");
    orphaned.items = {item(deleted, "gone")};
    orphaned.syncedSessionHashes.reset();
    model.workspaceListService().replaceWorkspaces({filed, orphaned});

    const SettingsSyncPayload payload = model.settingsSync().snapshotSettingsForSync();
    EXPECT_EQ(payload.schemaVersion, 9);
    EXPECT_EQ(payload.defaultNewTerminalCommand, "claude");
    // "claude" remains although it is also the default command: the alternates are freed of
    // duplicates among themselves, not against the default.
    EXPECT_EQ(payload.alternateNewTerminalCommands, QStringList({"codex", "claude"}));
    EXPECT_EQ(payload.defaultLauncherId, json::uuidText(claude.id));
    // The hash is built from host, port, user and session name and not from the server's id. Ids
    // differ between devices, so this is what lets another device recognise the session.
    const auto hash = [&](const QString& session) {
        return WorkspaceSyncHash::session(kept.hostname, kept.port, kept.username, session,
                                          std::nullopt);
    };
    QStringList expected{"0-pending", hash("zeta"), hash("alpha")};
    // The expected hashes are sorted because the payload's are. A stable order keeps equal
    // settings equal as payloads, whatever the order of the items.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(payload.workspaces,
              (QList<SyncedWorkspace>{{"Filed", 2, expected}, {"Orphaned", 2, {}}}));

    // With no launchers and no chosen default, the command and the id both come out as empty text
    // and the alternates as an empty list.
    model.preferencesAsking().replaceTerminalLaunchers({});
    model.preferencesAsking().chooseDefaultLauncher(std::nullopt);
    const SettingsSyncPayload bare = model.settingsSync().snapshotSettingsForSync();
    EXPECT_EQ(bare.defaultNewTerminalCommand, "");
    EXPECT_EQ(bare.defaultLauncherId, "");
    EXPECT_TRUE(bare.alternateNewTerminalCommands.isEmpty());
}

TEST_F(AppModelCloudBackupTest, RestoreReplacesListsAndSwitchesAndRebuildsLaunchers) {
    Device device(account);
    AppModel& model = *device.model;
    const Tag localTag = tagNamed("local");
    const CannedPrompt localPrompt = promptNamed("local");
    model.curationAsking().replaceTags({localTag});
    model.curationAsking().replaceCannedPrompts({localPrompt});
    model.steeringAsking().setSteeringModelName(QStringLiteral("local-model"));

    SettingsSyncPayload backup;
    backup.tags = {tagNamed("backed up")};
    backup.steeringPrompts = {steeringNamed("backed up")};
    // An empty model name in a backup counts as no choice, so the local "local-model" has to
    // survive the restore.
    backup.steeringModelName.clear();
    backup.steeringEscalationEnabled = false;
    backup.autoFileSessionsEnabled = true;
    backup.autoNameUnnamedSessionsEnabled = false;
    backup.notifyOnSessionReady = backup.notifyOnSessionStuck = false;
    backup.notifyOnDoSomethingForMe = backup.notifyOnSessionExited = false;
    backup.notifyOnSessionQuestion = false;
    backup.autoResumeExitedAgents = true;
    // The backup names commands but is given no launchers, so the restore has to build launchers
    // from the commands: the default command first, then the alternates. They get ids of their
    // own, which is why the checks below compare commands and take the default id from the rebuilt
    // list.
    backup.defaultNewTerminalCommand = QStringLiteral("claude");
    backup.alternateNewTerminalCommands = {QStringLiteral("codex")};
    // The document held no canned prompts at all: the local ones stay.
    model.settingsSync().applySyncedSettings(backup, {QStringLiteral("cannedPrompts")});

    EXPECT_EQ(model.curation().tags().get(), backup.tags);
    EXPECT_EQ(device.tags->loadAll(), backup.tags);
    EXPECT_EQ(model.curation().cannedPrompts().get(), QList<CannedPrompt>{localPrompt});
    EXPECT_EQ(model.steering().steeringPrompts().get(), backup.steeringPrompts);
    EXPECT_EQ(model.steering().steeringModelName().get(), "local-model");
    const Preferences& prefs = model.preferencesService();
    EXPECT_FALSE(model.steering().steeringEscalationEnabled().get());
    EXPECT_TRUE(prefs.autoFileSessionsEnabled().get());
    // The values are joined with ||, so a single switch that stayed on fails the check.
    EXPECT_FALSE(prefs.autoNameUnnamedSessionsEnabled().get() ||
                 prefs.notifyOnSessionReady().get() || prefs.notifyOnSessionStuck().get() ||
                 prefs.notifyOnDoSomethingForMe().get() || prefs.notifyOnSessionExited().get() ||
                 prefs.notifyOnSessionQuestion().get());
    EXPECT_TRUE(prefs.autoResumeExitedAgents().get());
    EXPECT_TRUE(
        device.fixture.writtenStandard()->value("pelicarte.autoResumeExitedAgents").toBool());
    const QList<TerminalLauncher> rebuilt = prefs.terminalLaunchers().get();
    ASSERT_EQ(rebuilt.size(), 2);
    EXPECT_EQ(rebuilt[0].command, "claude");
    EXPECT_EQ(rebuilt[1].command, "codex");
    EXPECT_EQ(prefs.defaultLauncherId().get(), rebuilt[0].id);

    // A default id that names no launcher of the backup makes its first one the default.
    backup.terminalLaunchers = {launcher("a"), launcher("b")};
    backup.defaultLauncherId = json::uuidText(QUuid::createUuid());
    // No absent member is named this time, so the backup's empty list of canned prompts counts as
    // a real value and clears the local ones. That is the difference between a member that is
    // missing and one that is empty.
    model.settingsSync().applySyncedSettings(backup);
    EXPECT_EQ(prefs.terminalLaunchers().get(), backup.terminalLaunchers);
    EXPECT_EQ(prefs.defaultLauncherId().get(), backup.terminalLaunchers[0].id);
    EXPECT_TRUE(model.curation().cannedPrompts().get().isEmpty());
}

TEST_F(AppModelCloudBackupTest, ManualOperationsShowEveryOutcome) {
    Device device(account);
    AppModel& model = *device.model;
    const QString expiredText = QStringLiteral(
        "Your Norvanta sign-in has expired. Sign in again on the Account tab to keep using AI "
        "features.");

    // Nothing saved: the version is stored, the last sync time kept.
    account.version = 4;
    QList<std::optional<QString>> seen;
    model.cloudBackupService().cloudSyncStatus().subscribe(
        &model, [&](const auto& text) { seen.append(text); });
    runTask(model.cloudBackupService().restoreSettingsFromCloud());
    // Subscribing delivers the current status at once as the first entry, so mid(1) skips it. The
    // restore adds two entries, and the backup's own pair therefore starts at index 3.
    EXPECT_EQ(seen.mid(1), (QList<std::optional<QString>>{
                               "Restoring…", "Nothing is saved in your account yet."}));
    EXPECT_EQ(device.storedVersion(), 4);
    EXPECT_FALSE(model.cloudBackupService().lastCloudSyncAt().get());
    EXPECT_FALSE(model.cloudBackupService().cloudSyncInFlight().get());

    runTask(model.cloudBackupService().backUpSettingsToCloud());
    EXPECT_EQ(seen.mid(3),
              (QList<std::optional<QString>>{"Backing up…", "Backed up to your account."}));
    ASSERT_FALSE(account.pushedBodies().isEmpty());
    // The restore found nothing but still stored version 4, so this backup can name it as the
    // expected version. The account accepts it and moves to 5, which the device then stores.
    EXPECT_EQ(account.pushedBodies().last()["expected_version"].toInteger(), 4);
    EXPECT_EQ(device.storedVersion(), 5);
    EXPECT_EQ(model.cloudBackupService().lastCloudSyncAt().get(), device.fixture.now);
    // A manual backup does not record its payload; this field serves the automatic backup's
    // comparison.
    EXPECT_FALSE(model.cloudBackupService().lastPushedPayload());

    // A newer schema changes nothing, the version included.
    account.data["schemaVersion"] = 10;
    account.data["tags"] = QJsonArray{tagNamed("newer").toJson(DateForm::referenceSeconds)};
    account.version = 9;
    runTask(model.cloudBackupService().restoreSettingsFromCloud());
    EXPECT_EQ(device.status(),
              "These settings were saved by a newer Pelicarte. Update this app to use them.");
    EXPECT_TRUE(model.curation().tags().get().isEmpty());
    EXPECT_EQ(device.storedVersion(), 5);

    struct Case {
        const char* name;
        HttpReply reply;
        QString status;
    };
    // Each refusal has a status text of its own, and none of them may change the stored version or
    // leave the in-flight flag set. The 401 stands last because it also marks the session as
    // expired, which is checked after the loop.
    const Case cases[] = {
        {"conflict",
         {409, {}, R"({"detail": {"current_version": 9}})"},
         "Your settings were changed on another device. Restore them first, then back up "
         "again."},
        {"service error", {500, {}, "down"}, "Your account service returned an error (500). down"},
        {"expired", {401, {}, "{}"}, expiredText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        account.script({c.reply});
        runTask(model.cloudBackupService().backUpSettingsToCloud());
        EXPECT_EQ(device.status(), c.status);
        EXPECT_EQ(device.storedVersion(), 5);
        EXPECT_FALSE(model.cloudBackupService().cloudSyncInFlight().get());
    }
    EXPECT_TRUE(device.fixture.dependencies.gatewaySession->sessionExpired().get());

    const int requests = static_cast<int>(account.requests().size());
    device.fixture.gateway.signOut();
    // Signed out, both operations must stop before any request is sent, so the number of requests
    // is compared with the one taken before signing out.
    for (const auto operation :
         {&CloudBackup::backUpSettingsToCloud, &CloudBackup::restoreSettingsFromCloud}) {
        runTask((model.cloudBackupService().*operation)());
        EXPECT_EQ(device.status(), "Sign in to your Norvanta account first (Account tab).");
        EXPECT_FALSE(model.cloudBackupService().cloudSyncInFlight().get());
    }
    EXPECT_EQ(account.requests().size(), requests);
}

TEST_F(AppModelCloudBackupTest, ABackupWithoutAKnownVersionReadsFirstAndReplacesNothing) {
    // The account has a document at version 3 while the device has stored no version. The backup
    // therefore asks first, finds a document it does not know and reports a conflict without
    // sending a PUT.
    account.data = SettingsSyncPayload{}.asJSONObject();
    account.version = 3;
    Device device(account);
    runTask(device.model->cloudBackupService().backUpSettingsToCloud());
    EXPECT_EQ(device.status(), "Your settings were changed on another device. Restore them "
                               "first, then back up again.");
    EXPECT_EQ(account.countOf("GET"), 1);
    EXPECT_EQ(account.countOf("PUT"), 0);
}

TEST_F(AppModelCloudBackupTest, AFailedRestoreWriteLeavesEverythingAsItWas) {
    Device device(account);
    AppModel& model = *device.model;
    const Tag localTag = tagNamed("local");
    const CannedPrompt localPrompt = promptNamed("local");
    model.curationAsking().replaceTags({localTag});
    // The lists are also saved straight to the stores, so the checks on loadAll() start from known
    // contents.
    device.tags->saveAll({localTag});
    model.curationAsking().replaceCannedPrompts({localPrompt});
    device.prompts->saveAll({localPrompt});
    const QList<TerminalLauncher> localLaunchers = model.preferences().terminalLaunchers().get();

    SettingsSyncPayload backup;
    backup.tags = {tagNamed("remote")};
    backup.cannedPrompts = {promptNamed("remote")};
    backup.steeringPrompts = {steeringNamed("remote")};
    backup.autoResumeExitedAgents = true;
    backup.terminalLaunchers = {launcher("remote")};
    account.data = backup.asJSONObject();
    account.version = 6;
    // Armed after the setup, so that the next write of steering prompts fails. Tags and canned
    // prompts live in other stores, which may have been written by then; the checks below require
    // those to hold the local lists again.
    device.steeringPrompts->failOnWrite = 1;
    runTask(model.cloudBackupService().restoreSettingsFromCloud());

    EXPECT_EQ(device.status(), "Couldn't save the restored settings: disk full");
    EXPECT_EQ(model.curation().tags().get(), QList<Tag>{localTag});
    EXPECT_EQ(device.tags->loadAll(), QList<Tag>{localTag});
    EXPECT_EQ(device.prompts->loadAll(), QList<CannedPrompt>{localPrompt});
    EXPECT_EQ(model.preferences().terminalLaunchers().get(), localLaunchers);
    EXPECT_FALSE(model.preferencesService().autoResumeExitedAgents().get());
    // The version may be stored only after the whole restore has succeeded. If 6 were kept here,
    // the next backup would pass as up to date and replace the account's settings with the local
    // ones.
    EXPECT_EQ(device.storedVersion(), 0);
    EXPECT_FALSE(model.cloudBackupService().lastCloudSyncAt().get());

    // An undecodable member fails the restore before anything changes.
    QJsonObject broken = backup.asJSONObject();
    broken["cannedPrompts"] = QStringLiteral("not a list");
    account.data = broken;
    // The one armed failure is already used up, so this restore can fail only while the document
    // is being read. The tags in it are valid, and must still not be applied.
    runTask(model.cloudBackupService().restoreSettingsFromCloud());
    EXPECT_TRUE(device.status().startsWith("Couldn't read the settings from your account: "));
    EXPECT_EQ(model.curation().tags().get(), QList<Tag>{localTag});
    EXPECT_EQ(device.storedVersion(), 0);
}

TEST_F(AppModelCloudBackupTest, AutomaticBackupWritesOnceAfterABurstAndOnlyWhatChanged) {
    Device device(account);
    AppModel& model = *device.model;
    model.settingsSync().startAutoCloudBackup();
    device.settle();
    // No version known yet in this run: it reads before it writes.
    ASSERT_EQ(account.countOf("GET"), 1);
    ASSERT_EQ(account.countOf("PUT"), 1);
    // The read showed an empty account, so there is no version to expect and the member is left
    // out of the request.
    EXPECT_FALSE(account.pushedBodies()[0].contains("expected_version"));
    EXPECT_EQ(model.cloudBackupService().lastPushedPayload(),
              model.settingsSync().snapshotSettingsForSync());
    EXPECT_EQ(model.cloudBackupService().lastCloudSyncAt().get(), device.fixture.now);

    // Each change restarts the 5 s wait. The tags are made at 0, 2 and 4 s, and at 6 s nothing has
    // been sent although more than 5 s have passed since the first. The 3 s step below reaches 9
    // s, which is 5 s after the last tag, and a single PUT carries all three.
    for (const char* name : {"a", "b", "c"}) {
        model.curationAsking().createTag(QString::fromLatin1(name), TagColor::green);
        device.settle(2s);
    }
    EXPECT_EQ(account.countOf("PUT"), 1);
    device.settle(3s);
    ASSERT_EQ(account.countOf("PUT"), 2);
    EXPECT_EQ(account.pushedBodies()[1]["expected_version"].toInteger(), 1);
    EXPECT_EQ(account.pushedBodies()[1]["data"].toObject()["tags"].toArray().size(), 3);

    // Flipped and back: nothing to send.
    model.preferencesAsking().setSwitch(Preferences::Switch::notifyOnSessionReady, false);
    model.preferencesAsking().setSwitch(Preferences::Switch::notifyOnSessionReady, true);
    device.settle();
    EXPECT_EQ(account.countOf("PUT"), 2);

    // A manual backup leaves the last automatic payload, so the next trigger compares with it.
    model.curationAsking().replaceTags({});
    runTask(model.cloudBackupService().backUpSettingsToCloud());
    // The manual backup was the third PUT and sent no tags, yet the recorded payload still has
    // three. The automatic backup therefore sees a difference and sends a fourth, although the
    // account already holds the same settings.
    EXPECT_EQ(model.cloudBackupService().lastPushedPayload()->tags.size(), 3);
    device.settle();
    EXPECT_EQ(account.countOf("PUT"), 4);

    // While a manual operation runs the automatic one skips; a 401 leaves the status.
    device.sync->hold();
    // A QCoro task starts running when it is called, so the in-flight flag is already set when the
    // call returns, while the request is held.
    QCoro::Task<void> manual = model.cloudBackupService().backUpSettingsToCloud();
    ASSERT_TRUE(model.cloudBackupService().cloudSyncInFlight().get());
    model.preferencesAsking().setSwitch(Preferences::Switch::autoResumeExitedAgents, true);
    device.settle();
    EXPECT_EQ(account.countOf("PUT"), 4);
    device.sync->release();
    runTask(std::move(manual));
    EXPECT_EQ(account.countOf("PUT"), 5) << "the manual backup";
    const std::optional<QDateTime> syncedBefore =
        model.cloudBackupService().lastCloudSyncAt().get();
    // The refused request counts as the sixth PUT. An automatic failure stays quiet: the last sync
    // time and the status of the earlier manual backup remain, and only the session is marked as
    // expired.
    account.script({{401, {}, "{}"}});
    model.preferencesAsking().setSwitch(Preferences::Switch::notifyOnSessionStuck, false);
    device.settle();
    EXPECT_EQ(account.countOf("PUT"), 6);
    EXPECT_EQ(model.cloudBackupService().lastCloudSyncAt().get(), syncedBefore);
    EXPECT_EQ(device.status(), "Backed up to your account.");
    EXPECT_TRUE(device.fixture.dependencies.gatewaySession->sessionExpired().get());
}

TEST_F(AppModelCloudBackupTest, AScheduledBackupRunsTheBackup) {
    Device device(account);
    device.model->settingsSync().scheduleAutoBackup();
    // No time has to pass: a backup scheduled directly does not wait for the 5 s that a changed
    // setting would.
    device.settle(0s);
    EXPECT_EQ(account.countOf("GET"), 1);
    EXPECT_EQ(account.countOf("PUT"), 1);
}

TEST_F(AppModelCloudBackupTest, ARestoreIsWrittenBackWithTheRestoredVersion) {
    SettingsSyncPayload backup;
    backup.tags = {tagNamed("restored")};
    account.data = backup.asJSONObject();
    account.version = 11;
    Device device(account);
    AppModel& model = *device.model;
    model.settingsSync().startAutoCloudBackup();
    runTask(model.cloudBackupService().restoreSettingsFromCloud());
    EXPECT_EQ(device.status(), "Restored from your account.");
    EXPECT_EQ(device.storedVersion(), 11);
    // The restore changed watched settings, so the automatic backup fires for them too. It must
    // send the version just restored, 11; an older or missing one would make the device conflict
    // with the document it has just taken over.
    device.settle();
    ASSERT_EQ(account.countOf("PUT"), 1);
    EXPECT_EQ(account.pushedBodies()[0]["expected_version"].toInteger(), 11);
    EXPECT_EQ(account.pushedBodies()[0]["data"].toObject()["tags"].toArray().size(), 1);
}

TEST_F(AppModelCloudBackupTest, TwoDevicesShareTheirSettingsThroughTheAccount) {
    // A backs up its tags, prompts and a workspace with one session.
    Device a(account, QStringLiteral("key-a"));
    const Server atA = namedServer(QStringLiteral("Shared"));
    WorkspaceItem filed;
    filed.id = QUuid::createUuid();
    filed.serverId = atA.id;
    filed.tmuxSessionName = QStringLiteral("agent");
    saveServers(a.model->savedServersService(), {atA});
    a.model->workspaceListService().replaceWorkspaces(
        {Workspace{.id = QUuid::createUuid(),
                   .name = QStringLiteral("Work"),
                   .items = {filed},
                   .sortIndex = 0,
                   .createdAt = created,
                   .updatedAt = created,
                   .syncedSessionHashes = std::nullopt}});
    a.model->curationAsking().replaceTags({tagNamed("from A")});
    a.model->curationAsking().replaceCannedPrompts({promptNamed("from A")});
    runTask(a.model->cloudBackupService().backUpSettingsToCloud());
    EXPECT_EQ(a.status(), "Backed up to your account.");

    // B starts fresh and signed in, with the same login saved and the session listed.
    Device b(account, QStringLiteral("key-b"));
    // B knows the same login under another id and with the host in capitals. The session must be
    // found all the same, so neither may decide the match. Server and session are set up before
    // the sync, because the filed hash is matched against them.
    Server atB = atA;
    atB.id = QUuid::createUuid();
    atB.hostname = atA.hostname.toUpper();
    TmuxSession listed;
    listed.name = QStringLiteral("agent");
    saveServers(b.model->savedServersService(), {atB});
    pelicarte::testing::listSessions(b.model->sessionDirectoryService(), {{atB.id, {listed}}});
    runTask(b.model->settingsSync().autoSyncFromCloudOnLaunch());
    EXPECT_EQ(b.model->curation().tags().get(), a.model->curation().tags().get());
    EXPECT_EQ(b.model->curation().cannedPrompts().get(), a.model->curation().cannedPrompts().get());
    const QList<Workspace> atBWorkspaces = b.model->workspaceList().workspaces().get();
    ASSERT_EQ(atBWorkspaces.size(), 1);
    ASSERT_EQ(atBWorkspaces[0].items.size(), 1);
    EXPECT_EQ(atBWorkspaces[0].items[0].serverId, atB.id);
    // The one hash was turned into an item, so nothing is left pending in the workspace.
    EXPECT_FALSE(atBWorkspaces[0].syncedSessionHashes);

    // B edits a tag: one write 5 s later.
    b.model->settingsSync().startAutoCloudBackup();
    b.settle();
    const int putsBefore = account.countOf("PUT");
    ASSERT_FALSE(b.model->curation().tags().get().isEmpty());
    b.model->curationAsking().renameTag(b.model->curation().tags().get()[0].id, "edited at B");
    // Four seconds are not enough and the fifth brings the write, which fixes the debounce at 5 s
    // from both sides.
    b.settle(4s);
    EXPECT_EQ(account.countOf("PUT"), putsBefore);
    b.settle(1s);
    EXPECT_EQ(account.countOf("PUT"), putsBefore + 1);

    // A's next automatic backup meets the conflict, merges B's document and writes once.
    a.model->settingsSync().startAutoCloudBackup();
    a.model->curationAsking().createTag("later at A", TagColor::green);
    a.settle();
    const QList<QJsonObject> bodies = account.pushedBodies();
    // Of the three, one is B's edit, one is A's refused attempt and one is A's write after
    // merging.
    ASSERT_EQ(account.countOf("PUT"), putsBefore + 3); // refused, then merged and written
    // The accepted write raised the account's version by one, so the version it was sent with, the
    // one read during the merge, lies one below.
    EXPECT_EQ(bodies.last()["expected_version"].toInteger(), account.version - 1);
    // The tag that B renamed replaces A's copy of it. Together with "later at A" that makes two
    // tags; adding the renamed one as a new tag would give three.
    EXPECT_EQ(a.model->curation().tags().get().size(), 2);

    // A second conflict is not retried.
    const int putsAfterRetry = account.countOf("PUT");
    // The replies are used up in order: the PUT is refused, the read gives version 99, and the PUT
    // sent after it is refused again. Two more PUTs in total show that there is no third attempt.
    account.script({{409, {}, R"({"detail": {"current_version": 99}})"},
                    {200, {}, R"({"version": 99, "data": {}})"},
                    {409, {}, R"({"detail": {"current_version": 100}})"}});
    a.model->curationAsking().createTag("again", TagColor::green);
    a.settle();
    EXPECT_EQ(account.countOf("PUT"), putsAfterRetry + 2);
}

// A launch as the application runs it: bootstrap merges the account's backup into this device
// and starts the automatic backup, which writes the merged settings back after 5 s and then
// follows each of the watched settings.
TEST_F(AppModelCloudBackupTest, ALaunchMergesTheAccountsBackupThenBacksUpEachWatchedChange) {
    SettingsSyncPayload backup;
    backup.tags = {tagNamed("from the account")};
    account.data = backup.asJSONObject();
    account.version = 11;
    Device device(account);
    AppModel& model = *device.model;
    runTask(device.fixture.bootstrap());
    // The merge is waited for separately, so the test does not depend on its being complete when
    // the bootstrap task ends.
    ASSERT_TRUE(waitUntil([&] { return model.curation().tags().get().size() == 1; }, 5000))
        << "the launch merged nothing";
    EXPECT_EQ(device.storedVersion(), 11);
    device.settle();
    ASSERT_EQ(account.countOf("PUT"), 1) << "the launch started no automatic backup";
    EXPECT_EQ(account.pushedBodies()[0]["expected_version"].toInteger(), 11);
    EXPECT_EQ(account.pushedBodies()[0]["data"].toObject()["tags"].toArray().size(), 1);

    Preferences& prefs = model.preferencesService();
    Steering& steering = model.steeringService();
    const TerminalLauncher codex = launcher(QStringLiteral("codex"));
    const auto flip = [&prefs](Preferences::Switch which) {
        // The returned function runs after flip itself has returned, so it copies which; a
        // reference to that parameter would dangle. It inverts the current value, because setting
        // a switch to the value it already has would leave nothing to back up.
        return [&prefs, which] { prefs.setSwitch(which, !prefs.switchValue(which).get()); };
    };
    using Switch = Preferences::Switch;
    // The entries run in order on one model, and the default launcher needs codex from the entry
    // before it. Each entry has to change the payload, since an unchanged one is not sent.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"workspaces",
         [&] {
             model.workspaceListService().replaceWorkspaces(
                 {Workspace{.id = QUuid::createUuid(),
                            .name = QStringLiteral("Later"),
                            .items = {},
                            .sortIndex = 0,
                            .createdAt = created,
                            .updatedAt = created,
                            .syncedSessionHashes = {}}});
         }},
        {"tags",
         [&] { model.curationAsking().createTag(QStringLiteral("later"), TagColor::green); }},
        {"canned prompts",
         [&] { model.curationAsking().replaceCannedPrompts({promptNamed("later")}); }},
        {"steering prompts", [&] { steering.replaceSteeringPrompts({steeringNamed("later")}); }},
        {"launchers", [&] { prefs.replaceTerminalLaunchers({codex}); }},
        {"default launcher", [&] { prefs.chooseDefaultLauncher(codex.id); }},
        {"steering model", [&] { steering.setSteeringModelName(QStringLiteral("later-model")); }},
        {"escalation",
         [&] {
             steering.setSteeringEscalationEnabled(!steering.steeringEscalationEnabled().get());
         }},
        {"automatic filing", flip(Switch::autoFileSessionsEnabled)},
        {"automatic naming", flip(Switch::autoNameUnnamedSessionsEnabled)},
        {"ready notices", flip(Switch::notifyOnSessionReady)},
        {"stuck notices", flip(Switch::notifyOnSessionStuck)},
        {"exit notices", flip(Switch::notifyOnSessionExited)},
        {"question notices", flip(Switch::notifyOnSessionQuestion)},
        {"task notices", flip(Switch::notifyOnDoSomethingForMe)},
        {"automatic resume", flip(Switch::autoResumeExitedAgents)},
    };
    for (const auto& [name, change] : changes) {
        const int before = account.countOf("PUT");
        // One change at a time is settled and counted, so a setting that is not watched fails
        // under its own name instead of hiding behind another's write.
        change();
        device.settle();
        EXPECT_EQ(account.countOf("PUT"), before + 1) << name;
    }
}

// A model destroyed while the account answers does nothing more: no version is stored and no
// status is written into the freed model.
TEST_F(AppModelCloudBackupTest, AModelDestroyedWhileTheAccountAnswersStoresNothing) {
    const std::vector<std::pair<const char*, std::function<QCoro::Task<void>(AppModel&)>>>
        operations{
            {"back up",
             [](AppModel& model) { return model.cloudBackupService().backUpSettingsToCloud(); }},
            {"restore",
             [](AppModel& model) { return model.cloudBackupService().restoreSettingsFromCloud(); }},
            {"automatic",
             [](AppModel& model) { return model.cloudBackupService().autoBackUpToCloud(); }},
            {"at launch",
             [](AppModel& model) { return model.settingsSync().autoSyncFromCloudOnLaunch(); }}};
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        AppModelFixture fixture;
        const auto client = std::make_shared<HeldSyncClient>();
        fixture.dependencies.settingsSyncClient = client;
        fixture.gateway.signIn();
        // The operation runs until its first request is held and then returns unfinished; the two
        // checks below make sure that the model really is destroyed in the middle of it.
        QCoro::Task<void> running = operation(fixture.make());
        ASSERT_EQ(client->calls, 1);
        ASSERT_FALSE(running.isReady());
        // Destroys the model while the coroutine is still suspended. Once released, the coroutine
        // has to notice this and end without touching the model; the wait below fails if it does
        // not finish.
        fixture.model.reset();
        client->release();
        ASSERT_TRUE(waitUntil([&] { return running.isReady(); }));
        // A backup that went on after its first answer, a read, would send a push and raise this
        // to 2. A stored 7 or 8 would give away an operation that went on to save the version.
        EXPECT_EQ(client->calls, 1) << "nothing more is asked of the account";
        EXPECT_EQ(fixture.writtenStandard()->value(CloudBackup::versionKey, 0).toLongLong(), 0);
    }
}

} // namespace app_model_cloud_backup_test
