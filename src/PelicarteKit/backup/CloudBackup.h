#pragma once

#include "PelicarteCore/model/Clock.h"
#include "PelicarteKit/backup/CloudBackupAsking.h"
#include "PelicarteKit/backup/CloudBackupReading.h"
#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/SettingsSyncPayload.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class DefaultsStoreAsking;
class DefaultsStoreReading;
class GatewaySessionAsking;
class GatewaySessionReading;
class SettingsDocument;
class SettingsSyncFetching;

// The settings backup to the account: "Back up now", "Restore" and the automatic backup, with
// what it remembers between its exchanges, and the sentence, the in-flight flag and the last sync
// time it publishes.
class CloudBackup : public QObject, public CloudBackupReading, public CloudBackupAsking {
    Q_OBJECT

public:
    static constexpr const char* versionKey = "pelicarte.cloudSyncVersion";
    static constexpr const char* syncedAtKey = "pelicarte.cloudSyncAt";

    // The clock is asked for on each use.
    struct Sources {
        // The published values are its children.
        QObject* model = nullptr;
        // Its key is read; a 401 marks it expired.
        std::shared_ptr<const GatewaySessionReading> session;
        std::shared_ptr<GatewaySessionAsking> sessionAsking;
        std::shared_ptr<SettingsSyncFetching> settingsSyncClient;
        const DefaultsStoreReading& standardDefaults;
        DefaultsStoreAsking& standardDefaultsAsking;
        const Clock& clock;
    };

    explicit CloudBackup(Sources sources);
    // The settings document backed up and restored, built after this; set once, before any sync.
    void useSettingsDocument(SettingsDocument& document) { m_document = &document; }

    // The sentence of the last asked sync: its progress, then its outcome.
    const Published<std::optional<QString>>& cloudSyncStatus() const override {
        return m_cloudSyncStatus;
    }
    // While "Back up now" or "Restore" runs.
    const Published<bool>& cloudSyncInFlight() const override { return m_cloudSyncInFlight; }
    const Published<std::optional<QDateTime>>& lastCloudSyncAt() const override {
        return m_lastCloudSyncAt;
    }

    // The payload of the latest successful automatic write: an equal snapshot sends nothing.
    const std::optional<SettingsSyncPayload>& lastPushedPayload() const {
        return m_lastPushedPayload;
    }

    // "Back up now" and "Restore": each publishes its progress and outcome as cloudSyncStatus.
    QCoro::Task<void> backUpSettingsToCloud() override;
    QCoro::Task<void> restoreSettingsFromCloud() override;
    QCoro::Task<void> autoBackUpToCloud();
    void markCloudSynced();
    // Shows the last sync time the settings hold, when there is one.
    void loadLastCloudSyncAt();
    void storeCloudSyncVersion(qint64 version);
    // The stored version; none while it is 0 or missing.
    std::optional<qint64> expectedCloudSyncVersion() const;

private:
    // After a conflict and the merge from the account: one more write, never retried.
    QCoro::Task<void> retryAutoBackupAfterMerge(QString apiKey);
    // Writes the payload, then records its version and that it was pushed.
    QCoro::Task<void> pushAutoBackup(std::shared_ptr<SettingsSyncFetching> client,
                                     SettingsSyncPayload payload, QString apiKey);
    using SyncStep = std::function<QCoro::Task<void>(SettingsSyncFetching& client, QString apiKey)>;
    QCoro::Task<void> runAskedSync(QString progress, SyncStep step);
    void showCloudSyncFailure(const std::exception_ptr& failure);

    const Sources m_sources;
    SettingsDocument* m_document = nullptr;
    Published<std::optional<QString>> m_cloudSyncStatus{m_sources.model, {}};
    Published<bool> m_cloudSyncInFlight{m_sources.model, false};
    Published<std::optional<QDateTime>> m_lastCloudSyncAt{m_sources.model, {}};
    // Set once a read or write of this run has stored the account's version: before that an
    // automatic write could replace what other devices backed up.
    bool m_versionKnownThisRun = false;
    // The payload of the latest successful automatic write: an equal snapshot sends nothing.
    std::optional<SettingsSyncPayload> m_lastPushedPayload;
};

} // namespace pelicarte
