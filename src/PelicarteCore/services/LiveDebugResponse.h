#pragma once

#include "PelicarteCore/services/LiveDebugResult.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace pelicarte {

// The application's answer to one request; it has no "type" key. result is present exactly when
// ok is true, error exactly when it is false.
struct LiveDebugResponse {
    qint64 v = 0;
    QString session;
    QString id;
    bool ok = false;
    QString query;
    std::optional<LiveDebugResult> result;
    std::optional<QString> error;

    bool operator==(const LiveDebugResponse&) const = default;
    QJsonObject toJson() const;
    static LiveDebugResponse fromJson(const QJsonObject& object); // throws json::DecodeError
};

} // namespace pelicarte
