/*
 * Holds the rules around one session's steering settings: the key they are stored under, the mode
 * that takes effect, the repair after a prompt is deleted, and the JSON form. The key uses the
 * canonical socket, whereas JSON, hash and equality use the socket as spelled. Two configs can
 * therefore share a storage key and still compare unequal.
 */
#include "PelicarteCore/model/PerSessionSteeringConfig.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/SessionRowId.h"
#include "PelicarteCore/model/ValueHash.h"
#include "PelicarteCore/model/Workspace.h"

#include <algorithm>

namespace pelicarte {

QString PerSessionSteeringConfig::storageKey() const {
    return storageKey(serverId, socketName, sessionName);
}

QString PerSessionSteeringConfig::storageKey(const QUuid& serverId,
                                             const std::optional<QString>& socketName,
                                             const QString& sessionName) {
    return sessionRowId(serverId, Workspace::canonicalSocket(socketName), sessionName);
}

std::optional<QString>
PerSessionSteeringConfig::canonicalSocketName(const std::optional<QString>& socketName) {
    return Workspace::canonicalSocket(socketName);
}

// The prefix test is case-sensitive: "agent-7" matches, while "Agent-7" and "my-agent-7" do not.
bool PerSessionSteeringConfig::isUnattendedInfraAgentSession(const QString& sessionName) {
    return sessionName.startsWith(QLatin1String("agent-"));
}

// Only auto-steer is ever lowered; other modes pass through for every session. The result is
// computed from the arguments alone, so a stored mode keeps its value and callers have to ask here
// before acting on it.
SteeringMode PerSessionSteeringConfig::effectiveMode(SteeringMode requested,
                                                     const QString& sessionName) {
    if (requested == SteeringMode::autoSteer && isUnattendedInfraAgentSession(sessionName))
        return SteeringMode::suggest;
    return requested;
}

PerSessionSteeringConfig::PromptDeletionHealing
PerSessionSteeringConfig::healingAfterPromptDeletion(
    const QHash<QString, PerSessionSteeringConfig>& configs, const QUuid& deletedPromptId) {
    // Starts from a full copy, so the caller's hash is not modified and configs with other prompts
    // come back unchanged.
    PromptDeletionHealing healing{configs, {}};
    for (auto entry = healing.configs.begin(); entry != healing.configs.end(); ++entry) {
        // An absent promptId never equals the deleted id, so configs without a prompt are skipped
        // here too.
        if (entry->promptId != deletedPromptId)
            continue;
        entry->promptId.reset();
        // A config that was already off loses its prompt but is not listed, since its steering did
        // not change. With one config on auto-steer and one off, both using the deleted prompt,
        // only the first key is reported.
        if (entry->mode != SteeringMode::off) {
            entry->mode = SteeringMode::off;
            healing.disabledKeys.append(entry.key());
        }
    }
    // QHash iterates in no fixed order; sorting makes the list repeatable and lets equality on the
    // result work.
    std::sort(healing.disabledKeys.begin(), healing.disabledKeys.end());
    return healing;
}

QJsonObject PerSessionSteeringConfig::toJson() const {
    QJsonObject object{{QStringLiteral("serverId"), json::uuidText(serverId)},
                       {QStringLiteral("sessionName"), sessionName},
                       {QStringLiteral("mode"), textOf(mode)},
                       {QStringLiteral("extraInstructions"), extraInstructions},
                       {QStringLiteral("context"), context}};
    json::insertOptional(object, QStringLiteral("socketName"), socketName);
    json::insertOptional(object, QStringLiteral("promptId"), promptId,
                         [](const QUuid& id) { return QJsonValue(json::uuidText(id)); });
    return object;
}

PerSessionSteeringConfig PerSessionSteeringConfig::fromJson(const QJsonObject& object) {
    // Checked before the other keys are read, so a bad mode is reported ahead of any other bad
    // key.
    const auto mode = steeringModeFromText(json::string(object, u"mode"));
    if (!mode)
        throw json::DecodeError("\"mode\": not a steering mode");
    return {json::uuid(object, u"serverId"),         json::optionalString(object, u"socketName"),
            json::string(object, u"sessionName"),    *mode,
            json::optionalUuid(object, u"promptId"), json::string(object, u"extraInstructions"),
            json::string(object, u"context")};
}

size_t qHash(const PerSessionSteeringConfig& config, size_t seed) {
    return ValueHash(seed)
        .add(config.serverId)
        .add(config.socketName)
        .add(config.sessionName)
        .add(static_cast<int>(config.mode))
        .add(config.promptId)
        .add(config.extraInstructions)
        .add(config.context)
        .result();
}

} // namespace pelicarte
