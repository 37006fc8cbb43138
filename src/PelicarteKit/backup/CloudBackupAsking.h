#pragma once

#include <QCoro/QCoroTask>

namespace pelicarte {

// What the backup tab asks of the settings' backup to the account.
class CloudBackupAsking {
public:
    // "Back up now" and "Restore": each publishes its progress and outcome as cloudSyncStatus.
    virtual QCoro::Task<void> backUpSettingsToCloud() = 0;
    virtual QCoro::Task<void> restoreSettingsFromCloud() = 0;

protected:
    ~CloudBackupAsking() = default;
};

} // namespace pelicarte
