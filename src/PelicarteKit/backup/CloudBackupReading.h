#pragma once

#include "PelicarteKit/events/Published.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelicarte {

// Where the backup of the settings to the account stands, as the backup tab shows it.
class CloudBackupReading {
public:
    // The sentence of the last asked sync: its progress, then its outcome.
    virtual const Published<std::optional<QString>>& cloudSyncStatus() const = 0;
    // While "Back up now" or "Restore" runs.
    virtual const Published<bool>& cloudSyncInFlight() const = 0;
    virtual const Published<std::optional<QDateTime>>& lastCloudSyncAt() const = 0;

protected:
    ~CloudBackupReading() = default;
};

} // namespace pelicarte
