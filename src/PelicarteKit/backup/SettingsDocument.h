#pragma once

#include "PelicarteCore/model/SettingsSyncPayload.h"

#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

namespace pelicarte {

// This device's settings document as the backup to the account reads and lays it, and the merge
// from the account at launch.
class SettingsDocument {
public:
    virtual ~SettingsDocument() = default;
    virtual SettingsSyncPayload snapshotSettingsForSync() const = 0;
    // All or nothing; a failed write throws.
    virtual void applySyncedSettings(const SettingsSyncPayload& payload,
                                     const QSet<QString>& absentMembers) = 0;
    virtual QCoro::Task<void> autoSyncFromCloudOnLaunch() = 0;
};

} // namespace pelicarte
