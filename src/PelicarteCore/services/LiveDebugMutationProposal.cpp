#include "PelicarteCore/services/LiveDebugMutationProposal.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

namespace LiveDebugMutationKinds {

const QList<LiveDebugMutationKind>& allCases() {
    static const QList<LiveDebugMutationKind> cases{
        LiveDebugMutationKind::setServerHostname, LiveDebugMutationKind::setServerPort,
        LiveDebugMutationKind::setServerUsername, LiveDebugMutationKind::setServerDisplayName,
        LiveDebugMutationKind::setDefaultServer,
    };
    return cases;
}

QString wireName(LiveDebugMutationKind kind) {
    switch (kind) {
    case LiveDebugMutationKind::setServerHostname:
        return QStringLiteral("setServerHostname");
    case LiveDebugMutationKind::setServerPort:
        return QStringLiteral("setServerPort");
    case LiveDebugMutationKind::setServerUsername:
        return QStringLiteral("setServerUsername");
    case LiveDebugMutationKind::setServerDisplayName:
        return QStringLiteral("setServerDisplayName");
    case LiveDebugMutationKind::setDefaultServer:
        return QStringLiteral("setDefaultServer");
    }
    return {};
}

std::optional<LiveDebugMutationKind> fromWireName(const QString& name) {
    for (const LiveDebugMutationKind kind : allCases())
        if (wireName(kind) == name)
            return kind;
    return std::nullopt;
}

} // namespace LiveDebugMutationKinds

QJsonObject LiveDebugMutationProposal::toJson() const {
    QJsonObject object{
        {QStringLiteral("type"), type},       {QStringLiteral("v"), v},
        {QStringLiteral("session"), session}, {QStringLiteral("id"), id},
        {QStringLiteral("kind"), kind},       {QStringLiteral("serverId"), serverId}};
    json::insertOptional(object, QStringLiteral("stringValue"), stringValue);
    json::insertOptional(object, QStringLiteral("intValue"), intValue,
                         [](qint64 value) { return QJsonValue(value); });
    return object;
}

LiveDebugMutationProposal LiveDebugMutationProposal::fromJson(const QJsonObject& object) {
    return {json::string(object, u"type"),
            json::integer(object, u"v"),
            json::string(object, u"session"),
            json::string(object, u"id"),
            json::string(object, u"kind"),
            json::string(object, u"serverId"),
            json::optionalString(object, u"stringValue"),
            json::optionalInteger(object, u"intValue")};
}

} // namespace pelicarte
