// The settings backup in the user's account: "Back up now", "Restore" and the automatic backup.
#include "PelicarteKit/backup/CloudBackup.h"

#include "PelicarteKit/account/GatewaySessionAsking.h"
#include "PelicarteKit/account/GatewaySessionReading.h"
#include "PelicarteKit/account/SessionExpiry.h"
#include "PelicarteKit/account/SettingsSyncFetching.h"
#include "PelicarteKit/backup/SettingsDocument.h"
#include "PelicarteKit/preferences/DefaultsStoreAsking.h"
#include "PelicarteKit/preferences/DefaultsStoreReading.h"

#include "PelicarteCore/concurrency/WhileAlive.h"
#include "PelicarteCore/model/SettingsSyncError.h"

#include <QPointer>

#include <cmath>

namespace pelicarte {

namespace cloud_backup {

const QString cloudBackupSignInFirst =
    QStringLiteral("Sign in to your Norvanta account first (Account tab).");

// The sentence of a failure that is not an expired sign-in.
QString cloudBackupFailureText(const std::exception_ptr& failure) {
    // An exception_ptr cannot be inspected in place, so it is thrown again and sorted by the catch
    // clauses, the specific type first. Something that is neither a SettingsSyncError nor a
    // std::exception falls through the empty handler to the general sentence below.
    try {
        std::rethrow_exception(failure);
    } catch (const SettingsSyncError& error) {
        return error.description();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return QStringLiteral("Something went wrong.");
}

// True only for a SettingsSyncError whose kind is conflict. Any other failure, a network error
// included, gives false, so autoBackUpToCloud neither merges nor retries for it.
bool cloudBackupIsConflict(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SettingsSyncError& error) {
        return error.kind() == SettingsSyncErrorKind::conflict;
    } catch (...) {
    }
    return false;
}

} // namespace cloud_backup

// The published values take their parent from m_sources.model in their own initializers, so
// m_sources has to stay declared before them in the class.
CloudBackup::CloudBackup(Sources sources) : m_sources(std::move(sources)) {}

std::optional<qint64> CloudBackup::expectedCloudSyncVersion() const {
    const qint64 stored =
        m_sources.standardDefaults.integerValue(QLatin1String(CloudBackup::versionKey));
    // Zero stands for no version, because a missing key and a stored 0 are treated alike. A stored
    // 7 is returned as 7 and goes along with the next push as the version it expects to replace.
    return stored == 0 ? std::nullopt : std::optional(stored);
}

void CloudBackup::storeCloudSyncVersion(qint64 version) {
    // The version outlives the app's run but the flag does not, so autoBackUpToCloud reads the
    // account once per run even when a version is already stored.
    m_sources.standardDefaultsAsking.set(QLatin1String(CloudBackup::versionKey), version);
    m_versionKnownThisRun = true;
}

void CloudBackup::markCloudSynced() {
    const QDateTime now = m_sources.clock.now();
    m_lastCloudSyncAt.set(now);
    // Kept as seconds with a fraction: 1500 ms is stored as 1.5, which loadLastCloudSyncAt turns
    // back into 1500 ms.
    m_sources.standardDefaultsAsking.set(QLatin1String(CloudBackup::syncedAtKey),
                                         static_cast<double>(now.toMSecsSinceEpoch()) / 1000.0);
}

void CloudBackup::loadLastCloudSyncAt() {
    const double syncedAt =
        m_sources.standardDefaults.doubleValue(QLatin1String(CloudBackup::syncedAtKey));
    // Zero or less means no sync was recorded, and the published time stays as it is. Rounding
    // matters because the product can land just below a whole millisecond, which a plain cast
    // would cut down by one.
    if (syncedAt > 0)
        m_lastCloudSyncAt.set(
            QDateTime::fromMSecsSinceEpoch(std::llround(syncedAt * 1000), Qt::UTC));
}

void CloudBackup::showCloudSyncFailure(const std::exception_ptr& failure) {
    // An expired sign-in is handled first: the session is told about it and its own sentence is
    // shown instead of the raw failure text.
    if (const auto expired = sessionExpiredMessage(failure)) {
        m_sources.sessionAsking->noteSessionExpired();
        m_cloudSyncStatus.set(*expired);
        return;
    }
    m_cloudSyncStatus.set(cloud_backup::cloudBackupFailureText(failure));
}

// A device that never learned the account's version reads first: a write without an expected
// version would replace what other devices backed up.
QCoro::Task<void> CloudBackup::backUpSettingsToCloud() {
    co_await runAskedSync(
        QStringLiteral("Backing up…"),
        [this](SettingsSyncFetching& client, QString apiKey) -> QCoro::Task<void> {
            // The snapshot is taken before any waiting, so settings edited while the fetch below
            // runs are not part of this backup.
            const SettingsSyncPayload payload = m_document->snapshotSettingsForSync();
            std::optional<qint64> expected = expectedCloudSyncVersion();
            if (!expected) {
                const SettingsSyncSnapshot current =
                    co_await whileAlive(this, client.fetch(apiKey));
                // The account already holds a backup this device has never read. Throwing here
                // leaves it untouched, and runAskedSync shows the conflict as the status.
                if (current.payload)
                    throw SettingsSyncError::conflict(current.version);
                // An account without a payload can still have a version: with version 4 the push
                // expects 4, while version 0 leaves the push without an expectation.
                if (current.version != 0)
                    expected = current.version;
            }
            const qint64 version =
                co_await whileAlive(this, client.push(payload, expected, apiKey));
            // Reached only when the push succeeded. After a failure the old version and sync time
            // remain, and the next attempt starts from them.
            storeCloudSyncVersion(version);
            markCloudSynced();
            m_cloudSyncStatus.set(QStringLiteral("Backed up to your account."));
        });
}

// All or nothing: an undecodable backup fails in the client, a failed write in the restore puts
// the local settings back, and the version is stored only after everything is applied.
QCoro::Task<void> CloudBackup::restoreSettingsFromCloud() {
    co_await runAskedSync(
        QStringLiteral("Restoring…"),
        [this](SettingsSyncFetching& client, QString apiKey) -> QCoro::Task<void> {
            const SettingsSyncSnapshot snapshot = co_await whileAlive(this, client.fetch(apiKey));
            if (!snapshot.payload) {
                // An empty account still has a version worth knowing for the next write. The sync
                // time is left alone, since no settings were exchanged.
                storeCloudSyncVersion(snapshot.version);
                m_cloudSyncStatus.set(QStringLiteral("Nothing is saved in your account yet."));
            } else if (snapshot.payload->schemaVersion >
                       SettingsSyncPayload::currentSchemaVersion) {
                // The version is not stored here. With it, a later backup from this device would
                // name the current version and could replace settings it cannot read.
                m_cloudSyncStatus.set(QStringLiteral("These settings were saved by a newer "
                                                     "Pelicarte. Update this app to use them."));
            } else {
                m_document->applySyncedSettings(*snapshot.payload, snapshot.absentMembers);
                storeCloudSyncVersion(snapshot.version);
                markCloudSynced();
                m_cloudSyncStatus.set(QStringLiteral("Restored from your account."));
            }
        });
}

// What the user asks for: signed in first, in flight while it runs, its failure shown.
QCoro::Task<void> CloudBackup::runAskedSync(QString progress, SyncStep step) {
    // The key and the client are held in this coroutine's frame, so both last through the wait
    // even if this object is destroyed meanwhile. The step is taken by value for the same reason:
    // its captures live in the function object.
    const QString apiKey = m_sources.session->apiKey().get().value_or(QString());
    const std::shared_ptr<SettingsSyncFetching> client = m_sources.settingsSyncClient;
    if (apiKey.isEmpty() || !client) {
        m_cloudSyncStatus.set(cloud_backup::cloudBackupSignInFirst);
        co_return;
    }
    // Raised before the first suspension, so an automatic backup that starts during the exchange
    // sees it and stands back.
    m_cloudSyncInFlight.set(true);
    m_cloudSyncStatus.set(progress);
    const QPointer<CloudBackup> alive(this);
    std::exception_ptr failure;
    try {
        co_await step(*client, apiKey);
    } catch (...) {
        failure = std::current_exception();
    }
    // This object may have been destroyed during the wait, and then neither the status nor the
    // flag may be touched.
    if (!alive)
        co_return;
    // The outcome is published before the flag falls, so whoever reacts to the end of the sync
    // finds the final sentence.
    if (failure)
        showCloudSyncFailure(failure);
    m_cloudSyncInFlight.set(false);
}

// Writes only with a version learned in this run (reading first when there is none), and never
// the same payload twice in a row; a conflict merges the account's settings and writes once more.
QCoro::Task<void> CloudBackup::autoBackUpToCloud() {
    const QString apiKey = m_sources.session->apiKey().get().value_or(QString());
    const std::shared_ptr<SettingsSyncFetching> client = m_sources.settingsSyncClient;
    // Nothing on this path sets a status sentence: without a sign-in, or while an asked sync runs,
    // the automatic backup just ends.
    if (apiKey.isEmpty() || !client || m_cloudSyncInFlight.get())
        co_return;
    if (!m_versionKnownThisRun) {
        co_await whileAlive(this, m_document->autoSyncFromCloudOnLaunch());
        // The read sets the flag through storeCloudSyncVersion. It stays false when the fetch
        // failed or the backup has a newer schema, and then nothing is written. The in-flight flag
        // is tested again because the user may have started a sync during the wait.
        if (!m_versionKnownThisRun || m_cloudSyncInFlight.get())
            co_return;
    }
    // Taken after the read above, so entries merged from the account are part of what is written
    // back.
    const SettingsSyncPayload payload = m_document->snapshotSettingsForSync();
    if (m_lastPushedPayload == payload)
        co_return;
    const QPointer<CloudBackup> alive(this);
    std::exception_ptr failure;
    try {
        co_await pushAutoBackup(client, payload, apiKey);
        co_return;
    } catch (...) {
        // A handler cannot contain co_await, so the failure is kept and the merge and retry run
        // after the try block.
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (cloud_backup::cloudBackupIsConflict(failure)) {
        // Another device wrote since this one last read. Reading again stores the account's new
        // version and merges its lists, so the retry can expect that version.
        co_await whileAlive(this, m_document->autoSyncFromCloudOnLaunch());
        co_await retryAutoBackupAfterMerge(apiKey);
        co_return;
    }
    if (errorIndicatesSessionExpired(failure))
        m_sources.sessionAsking->noteSessionExpired();
}

// A failed push throws and records nothing.
QCoro::Task<void> CloudBackup::pushAutoBackup(std::shared_ptr<SettingsSyncFetching> client,
                                              SettingsSyncPayload payload, QString apiKey) {
    // The expected version is looked up at each push, so the retry after a merge uses the one the
    // merge has just stored.
    const qint64 version =
        co_await whileAlive(this, client->push(payload, expectedCloudSyncVersion(), apiKey));
    storeCloudSyncVersion(version);
    m_lastPushedPayload = payload;
    markCloudSynced();
}

QCoro::Task<void> CloudBackup::retryAutoBackupAfterMerge(QString apiKey) {
    const std::shared_ptr<SettingsSyncFetching> client = m_sources.settingsSyncClient;
    // A fresh snapshot is needed: the payload that met the conflict lacks the entries just merged
    // in, and pushing it would drop them from the account.
    const SettingsSyncPayload payload = m_document->snapshotSettingsForSync();
    const QPointer<CloudBackup> alive(this);
    try {
        co_await pushAutoBackup(client, payload, apiKey);
    } catch (...) {
        // The object is checked before its sources are used. Other failures, a second conflict
        // included, end here without a word, and the payload stays unrecorded so a later run tries
        // it again.
        if (alive && errorIndicatesSessionExpired(std::current_exception()))
            m_sources.sessionAsking->noteSessionExpired();
    }
}

} // namespace pelicarte
