#pragma once

#include "PelicarteCore/model/SteeringMode.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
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

    // The same rule as Workspace::canonicalSocket.
    static std::optional<QString> canonicalSocketName(const std::optional<QString>& socketName);
    // Deputy sessions ("agent-…") are never typed into on their own: auto-steer becomes suggest.
    static bool isUnattendedInfraAgentSession(const QString& sessionName);
    static SteeringMode effectiveMode(SteeringMode requested, const QString& sessionName);

    // The settings after a prompt left the library, and the keys whose steering that switched off.
    struct PromptDeletionHealing {
        QHash<QString, PerSessionSteeringConfig> configs;
        QStringList disabledKeys;

        bool operator==(const PromptDeletionHealing&) const = default;
    };
    static PromptDeletionHealing
    healingAfterPromptDeletion(const QHash<QString, PerSessionSteeringConfig>& configs,
                               const QUuid& deletedPromptId);

    bool operator==(const PerSessionSteeringConfig&) const = default;
    QJsonObject toJson() const;
    static PerSessionSteeringConfig fromJson(const QJsonObject& object);
};

size_t qHash(const PerSessionSteeringConfig& config, size_t seed = 0);

} // namespace pelicarte
