/*
 * Runs the cloud backup against an account and a settings document held in memory, and checks what
 * is pushed, what a restore applies, which status texts appear and when a write is left out. A
 * back-up pushes the document's snapshot, and the account raises its version with each accepted
 * write; a restore hands the stored payload back to the document. The backup has to know the
 * account's version before it writes, which it learns from a fetch or from the launch merge. Each
 * coroutine is driven to its end with runTask, so the outcome can be read right after the call.
 */
#include "PelicarteKit/backup/CloudBackup.h"
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/account/SettingsSyncFetching.h"
#include "PelicarteKit/backup/SettingsDocument.h"
#include "PelicarteKit/preferences/DefaultsStore.h"

#include "PelicarteCore/model/SettingsSyncError.h"

#include "support/FollowedClock.h"
#include "support/RunTask.h"
#include "support/model/IsolatedGatewaySession.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::FollowedClock;
using pelicarte::testing::runTask;

namespace cloud_backup_test {

// A fixed time lets the tests compare the moment of the last sync exactly. It stands before
// nowClock because objects in one file are initialised in order and the clock is built from it.
const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
const FollowedClock nowClock{now};

// The account's backup in memory: a write with a stale version is a conflict.
class FakeAccount final : public SettingsSyncFetching {
public:
    // Until the first push there is no payload, so a fetch returns the version with an empty
    // stored value.
    QCoro::Task<SettingsSyncSnapshot> fetch(QString) override {
        ++fetches;
        co_return SettingsSyncSnapshot{stored, version, std::nullopt, {}};
    }
    // Without an expected version the write is unconditional. Otherwise it must match: at version
    // 3, a push that expects 2 throws conflict(3) and stores nothing, while one that expects 3
    // returns 4.
    QCoro::Task<qint64> push(SettingsSyncPayload payload, std::optional<qint64> expected,
                             QString) override {
        if (expected && *expected != version)
            throw SettingsSyncError::conflict(version);
        // The payload is copied into the record before it is moved into stored; the other way
        // round, the record would get a moved-from value.
        pushes.append(payload);
        stored = std::move(payload);
        co_return ++version;
    }

    std::optional<SettingsSyncPayload> stored;
    qint64 version = 0;
    int fetches = 0;
    QList<SettingsSyncPayload> pushes;
};

// The device's settings: one switch, what a restore laid over it, and the launch merge, which
// learns the account's version as the real one does.
class FakeDocument final : public SettingsDocument {
public:
    FakeDocument(CloudBackup& backup, FakeAccount& account)
        : m_backup(backup), m_account(account) {}

    // The switch is the one field that varies, so flipping resumes is what makes the document
    // count as changed.
    SettingsSyncPayload snapshotSettingsForSync() const override {
        SettingsSyncPayload payload;
        payload.autoResumeExitedAgents = resumes;
        return payload;
    }
    // The payload is recorded but not written back to resumes, so a restore does not alter later
    // snapshots.
    void applySyncedSettings(const SettingsSyncPayload& payload, const QSet<QString>&) override {
        applied.append(payload);
    }
    // Nothing is merged here; handing over the version is enough for the following push to match.
    // At version 3, that push makes 4.
    QCoro::Task<void> autoSyncFromCloudOnLaunch() override {
        ++launchMerges;
        m_backup.storeCloudSyncVersion(m_account.version);
        co_return;
    }

    bool resumes = false;
    QList<SettingsSyncPayload> applied;
    int launchMerges = 0;

private:
    CloudBackup& m_backup;
    FakeAccount& m_account;
};

// The backup alone over the fake account and document, signed in, its settings in a file.
struct Rig {
    // The document refers to the backup and the backup needs the document, so they are linked
    // here, once both exist.
    Rig() {
        gateway.signIn();
        backup.useSettingsDocument(document);
    }

    // The member order matters: later members are built from earlier ones, and since destruction
    // runs backwards, the model, the account and the settings file outlive the backup that uses
    // them.
    QTemporaryDir folder;
    QObject model;
    const pelicarte::testing::IsolatedGatewaySession gateway;
    const std::shared_ptr<GatewaySession> session = gateway.session();
    const std::shared_ptr<FakeAccount> account = std::make_shared<FakeAccount>();
    const std::shared_ptr<DefaultsStore> defaults =
        DefaultsStore::inFile(folder.filePath(QStringLiteral("defaults.ini")));
    CloudBackup backup{{.model = &model,
                        .session = session,
                        .sessionAsking = session,
                        .settingsSyncClient = account,
                        .standardDefaults = *defaults,
                        .standardDefaultsAsking = *defaults,
                        .clock = nowClock}};
    FakeDocument document{backup, *account};
};

TEST(CloudBackup, BackUpAndRestoreGoThroughTheSettingsDocumentAndPublishTheirOutcome) {
    Rig rig;
    QList<std::optional<QString>> statuses;
    rig.backup.cloudSyncStatus().subscribe(&rig.model,
                                           [&](const auto& status) { statuses.append(status); });
    rig.document.resumes = true;
    runTask(rig.backup.backUpSettingsToCloud());
    ASSERT_EQ(rig.account->pushes.size(), 1);
    EXPECT_TRUE(rig.account->pushes.first().autoResumeExitedAgents);
    EXPECT_EQ(rig.account->fetches, 1) << "a device that never learned the version reads first";
    // The account began at 0 and one push made it 1; the backup keeps the version that the push
    // returned.
    EXPECT_EQ(rig.backup.expectedCloudSyncVersion(), 1);
    EXPECT_EQ(rig.backup.lastCloudSyncAt().get(), now);
    EXPECT_FALSE(rig.backup.cloudSyncInFlight().get());

    // The stored copy now differs from the device, where resumes is still true, so a false in the
    // applied payload must have come from the account.
    rig.account->stored->autoResumeExitedAgents = false;
    runTask(rig.backup.restoreSettingsFromCloud());
    ASSERT_EQ(rig.document.applied.size(), 1);
    EXPECT_FALSE(rig.document.applied.first().autoResumeExitedAgents);
    // The first entry precedes "Backing up…" and is left out, which leaves the four texts of the
    // two actions.
    EXPECT_EQ(statuses.mid(1),
              (QList<std::optional<QString>>{"Backing up…", "Backed up to your account.",
                                             "Restoring…", "Restored from your account."}));

    // The time of the last sync is back in the next run.
    CloudBackup nextRun{{.model = &rig.model,
                         .session = rig.session,
                         .sessionAsking = rig.session,
                         .settingsSyncClient = rig.account,
                         .standardDefaults = *rig.defaults,
                         .standardDefaultsAsking = *rig.defaults,
                         .clock = nowClock}};
    // This backup has not synced anything itself, so the time can only come from the settings it
    // shares with the first one.
    nextRun.loadLastCloudSyncAt();
    EXPECT_EQ(nextRun.lastCloudSyncAt().get(), now);

    // Signed out, the back-up ends with a message and the account still counts the single push
    // from the start.
    rig.gateway.signOut();
    runTask(rig.backup.backUpSettingsToCloud());
    EXPECT_EQ(rig.backup.cloudSyncStatus().get(),
              "Sign in to your Norvanta account first (Account tab).");
    EXPECT_EQ(rig.account->pushes.size(), 1);
}

// The first automatic write of a run merges the account's settings first, to learn its version;
// an unchanged document is not written again.
TEST(CloudBackup, TheAutomaticBackupMergesFirstAndWritesOnlyAChangedDocument) {
    Rig rig;
    // The account is ahead at version 3 while the backup has learned nothing yet, which is the
    // case the launch merge has to settle.
    rig.account->version = 3;
    runTask(rig.backup.autoBackUpToCloud());
    EXPECT_EQ(rig.document.launchMerges, 1);
    ASSERT_EQ(rig.account->pushes.size(), 1);
    EXPECT_EQ(rig.account->version, 4);

    runTask(rig.backup.autoBackUpToCloud());
    EXPECT_EQ(rig.account->pushes.size(), 1);
    // Flipping the switch changes the snapshot, so the third call writes again, while the merge
    // count stays at 1.
    rig.document.resumes = true;
    runTask(rig.backup.autoBackUpToCloud());
    EXPECT_EQ(rig.account->pushes.size(), 2);
    EXPECT_EQ(rig.document.launchMerges, 1);
}

} // namespace cloud_backup_test
