#include "PelicarteCore/model/PerSessionSteeringConfig.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/SessionRowId.h"
#include "PelicarteCore/model/Workspace.h"

namespace pelicarte {

QString PerSessionSteeringConfig::storageKey() const {
    return storageKey(serverId, socketName, sessionName);
}

QString PerSessionSteeringConfig::storageKey(const QUuid& serverId,
                                             const std::optional<QString>& socketName,
                                             const QString& sessionName) {
    return sessionRowId(serverId, Workspace::canonicalSocket(socketName), sessionName);
}

SteeringMode PerSessionSteeringConfig::effectiveMode(SteeringMode requested,
                                                     const QString& sessionName) {
    if (requested == SteeringMode::autoSteer && sessionName.startsWith(QLatin1String("agent-")))
        return SteeringMode::suggest;
    return requested;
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
    const auto mode = steeringModeFromText(json::string(object, u"mode"));
    if (!mode)
        throw json::DecodeError("\"mode\": not a steering mode");
    return {json::uuid(object, u"serverId"),         json::optionalString(object, u"socketName"),
            json::string(object, u"sessionName"),    *mode,
            json::optionalUuid(object, u"promptId"), json::string(object, u"extraInstructions"),
            json::string(object, u"context")};
}

} // namespace pelicarte
