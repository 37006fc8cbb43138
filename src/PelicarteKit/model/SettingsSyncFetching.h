#pragma once

#include "PelicarteCore/model/SettingsSyncPayload.h"

#include <QDateTime>

#include <QCoro/QCoroTask>

#include <optional>

namespace pelicarte {

// The settings backup held by the user's account.
struct SettingsSyncSnapshot {
    // Absent when the account holds a record without settings.
    std::optional<SettingsSyncPayload> payload;
    qint64 version = 0;
    std::optional<QDateTime> updatedAt;
};

// Reads the settings backup; throws SettingsSyncError (an HTTP failure as badResponse).
class SettingsSyncFetching {
public:
    virtual ~SettingsSyncFetching() = default;
    virtual QCoro::Task<SettingsSyncSnapshot> fetch(QString apiKey) = 0;
};

} // namespace pelicarte
