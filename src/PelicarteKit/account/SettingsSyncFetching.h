#pragma once

#include "PelicarteCore/model/SettingsSyncPayload.h"

#include <QDateTime>
#include <QSet>

#include <QCoro/QCoroTask>

#include <optional>

namespace pelicarte {

// The settings backup held by the user's account.
struct SettingsSyncSnapshot {
    // Absent when the account holds a record without settings.
    std::optional<SettingsSyncPayload> payload;
    qint64 version = 0;
    std::optional<QDateTime> updatedAt;
    // The payload's members that the document did not hold (or held as null): a restore keeps
    // the local lists of those.
    QSet<QString> absentMembers;
};

// Reads and replaces the settings backup; throws SettingsSyncError (an HTTP failure as
// badResponse, with its status).
class SettingsSyncFetching {
public:
    virtual ~SettingsSyncFetching() = default;
    virtual QCoro::Task<SettingsSyncSnapshot> fetch(QString apiKey) = 0;
    // Returns the version the service reports after the write. Without an expected version the
    // write replaces whatever the account holds.
    virtual QCoro::Task<qint64> push(SettingsSyncPayload payload,
                                     std::optional<qint64> expectedVersion, QString apiKey) = 0;
};

} // namespace pelicarte
