// The settings backup in the user's account: "Back up now", "Restore" and the automatic backup.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/account/SessionExpiry.h"
#include "PelicarteKit/account/SettingsSyncFetching.h"
#include "PelicarteKit/model/AccountState.h"
#include "PelicarteKit/model/CloudBackup.h"
#include "PelicarteKit/model/DefaultsStore.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/model/SettingsSyncError.h"

namespace pelicarte {

namespace {

const QString cloudBackupSignInFirst =
    QStringLiteral("Sign in to your Norvanta account first (Account tab).");

// The sentence of a failure that is not an expired sign-in.
QString cloudBackupFailureText(const std::exception_ptr& failure) {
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

bool cloudBackupIsConflict(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SettingsSyncError& error) {
        return error.kind() == SettingsSyncErrorKind::conflict;
    } catch (...) {
    }
    return false;
}

} // namespace

std::optional<qint64> AppModel::expectedCloudSyncVersion() const {
    const qint64 stored =
        m_dependencies.standardDefaults->integerValue(QLatin1String(CloudBackup::versionKey));
    return stored == 0 ? std::nullopt : std::optional(stored);
}

void AppModel::storeCloudSyncVersion(qint64 version) {
    m_dependencies.standardDefaults->set(QLatin1String(CloudBackup::versionKey), version);
    cloudBackup().versionKnownThisRun = true;
}

void AppModel::markCloudSynced() {
    const QDateTime now = m_dependencies.clock();
    account().lastCloudSyncAt.set(now);
    m_dependencies.standardDefaults->set(QLatin1String(CloudBackup::syncedAtKey),
                                         static_cast<double>(now.toMSecsSinceEpoch()) / 1000.0);
}

void AppModel::showCloudSyncFailure(const std::exception_ptr& failure) {
    if (const auto expired = sessionExpiredMessage(failure)) {
        m_dependencies.gatewaySession->noteSessionExpired();
        account().cloudSyncStatus.set(*expired);
        return;
    }
    account().cloudSyncStatus.set(cloudBackupFailureText(failure));
}

// A device that never learned the account's version reads first: a write without an expected
// version would replace what other devices backed up.
QCoro::Task<void> AppModel::backUpSettingsToCloud() {
    const QString apiKey = m_dependencies.gatewaySession->apiKey.get().value_or(QString());
    const std::shared_ptr<SettingsSyncFetching> client = m_dependencies.settingsSyncClient;
    if (apiKey.isEmpty() || !client) {
        account().cloudSyncStatus.set(cloudBackupSignInFirst);
        co_return;
    }
    account().cloudSyncInFlight.set(true);
    account().cloudSyncStatus.set(QStringLiteral("Backing up…"));
    const SettingsSyncPayload payload = snapshotSettingsForSync();
    const QPointer<AppModel> alive(this);
    std::exception_ptr failure;
    try {
        std::optional<qint64> expected = expectedCloudSyncVersion();
        if (!expected) {
            const SettingsSyncSnapshot current = co_await whileAlive(this, client->fetch(apiKey));
            if (current.payload)
                throw SettingsSyncError::conflict(current.version);
            if (current.version != 0)
                expected = current.version;
        }
        const qint64 version = co_await whileAlive(this, client->push(payload, expected, apiKey));
        storeCloudSyncVersion(version);
        markCloudSynced();
        account().cloudSyncStatus.set(QStringLiteral("Backed up to your account."));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure)
        showCloudSyncFailure(failure);
    account().cloudSyncInFlight.set(false);
}

// All or nothing: an undecodable backup fails in the client, a failed write in the restore puts
// the local settings back, and the version is stored only after everything is applied.
QCoro::Task<void> AppModel::restoreSettingsFromCloud() {
    const QString apiKey = m_dependencies.gatewaySession->apiKey.get().value_or(QString());
    const std::shared_ptr<SettingsSyncFetching> client = m_dependencies.settingsSyncClient;
    if (apiKey.isEmpty() || !client) {
        account().cloudSyncStatus.set(cloudBackupSignInFirst);
        co_return;
    }
    account().cloudSyncInFlight.set(true);
    account().cloudSyncStatus.set(QStringLiteral("Restoring…"));
    const QPointer<AppModel> alive(this);
    std::exception_ptr failure;
    try {
        const SettingsSyncSnapshot snapshot = co_await whileAlive(this, client->fetch(apiKey));
        if (!snapshot.payload) {
            storeCloudSyncVersion(snapshot.version);
            account().cloudSyncStatus.set(QStringLiteral("Nothing is saved in your account yet."));
        } else if (snapshot.payload->schemaVersion > SettingsSyncPayload::currentSchemaVersion) {
            account().cloudSyncStatus.set(QStringLiteral(
                "These settings were saved by a newer Pelicarte. Update this app to use them."));
        } else {
            applySyncedSettings(*snapshot.payload, snapshot.absentMembers);
            storeCloudSyncVersion(snapshot.version);
            markCloudSynced();
            account().cloudSyncStatus.set(QStringLiteral("Restored from your account."));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure)
        showCloudSyncFailure(failure);
    account().cloudSyncInFlight.set(false);
}

// Writes only with a version learned in this run (reading first when there is none), and never
// the same payload twice in a row; a conflict merges the account's settings and writes once more.
QCoro::Task<void> AppModel::autoBackUpToCloud() {
    const QString apiKey = m_dependencies.gatewaySession->apiKey.get().value_or(QString());
    const std::shared_ptr<SettingsSyncFetching> client = m_dependencies.settingsSyncClient;
    if (apiKey.isEmpty() || !client || account().cloudSyncInFlight.get())
        co_return;
    if (!cloudBackup().versionKnownThisRun) {
        co_await whileAlive(this, autoSyncFromCloudOnLaunch());
        if (!cloudBackup().versionKnownThisRun || account().cloudSyncInFlight.get())
            co_return;
    }
    const SettingsSyncPayload payload = snapshotSettingsForSync();
    if (cloudBackup().lastPushedPayload == payload)
        co_return;
    const QPointer<AppModel> alive(this);
    std::exception_ptr failure;
    try {
        const qint64 version =
            co_await whileAlive(this, client->push(payload, expectedCloudSyncVersion(), apiKey));
        storeCloudSyncVersion(version);
        cloudBackup().lastPushedPayload = payload;
        markCloudSynced();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (cloudBackupIsConflict(failure)) {
        co_await whileAlive(this, autoSyncFromCloudOnLaunch());
        co_await retryAutoBackupAfterMerge(apiKey);
        co_return;
    }
    if (errorIndicatesSessionExpired(failure))
        m_dependencies.gatewaySession->noteSessionExpired();
}

QCoro::Task<void> AppModel::retryAutoBackupAfterMerge(QString apiKey) {
    const std::shared_ptr<SettingsSyncFetching> client = m_dependencies.settingsSyncClient;
    const SettingsSyncPayload payload = snapshotSettingsForSync();
    const QPointer<AppModel> alive(this);
    try {
        const qint64 version =
            co_await whileAlive(this, client->push(payload, expectedCloudSyncVersion(), apiKey));
        storeCloudSyncVersion(version);
        cloudBackup().lastPushedPayload = payload;
        markCloudSynced();
    } catch (...) {
        if (alive && errorIndicatesSessionExpired(std::current_exception()))
            m_dependencies.gatewaySession->noteSessionExpired();
    }
}

} // namespace pelicarte
