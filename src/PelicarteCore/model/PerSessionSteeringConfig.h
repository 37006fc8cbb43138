#pragma once

#include "PelicarteCore/model/SteeringMode.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// How one session is steered, keyed by storageKey().
struct PerSessionSteeringConfig {
    QUuid serverId;
    std::optional<QString> socketName;
    QString sessionName;
    SteeringMode mode = SteeringMode::off;
    std::optional<QUuid> promptId;
    QString extraInstructions;
    QString context;

    QString storageKey() const;
    // The default socket may be spelled absent, empty or "default": all give one key.
    static QString storageKey(const QUuid& serverId, const std::optional<QString>& socketName,
                              const QString& sessionName);

    // Deputy sessions ("agent-…") are never typed into on their own: auto-steer becomes suggest.
    static SteeringMode effectiveMode(SteeringMode requested, const QString& sessionName);

    bool operator==(const PerSessionSteeringConfig&) const = default;
    QJsonObject toJson() const;
    static PerSessionSteeringConfig fromJson(const QJsonObject& object);
};

} // namespace pelicarte
