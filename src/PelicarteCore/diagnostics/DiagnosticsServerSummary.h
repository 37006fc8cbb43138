#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// A saved server as the support report and live debug show it: never any credential.
struct DiagnosticsServerSummary {
    QUuid id;
    QString displayName;
    QString hostname;
    int port = 22;
    QString username;
    QString authMethodLabel;
    bool isDefault = false;
    std::optional<QDateTime> lastConnectedAt;

    bool operator==(const DiagnosticsServerSummary&) const = default;
};

} // namespace pelicarte
