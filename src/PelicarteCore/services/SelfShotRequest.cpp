#include "PelicarteCore/services/SelfShotRequest.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

bool SelfShotRequest::hasWindowSelector() const {
    return (windowTitle && !windowTitle->isEmpty()) || windowIndex;
}

QJsonObject SelfShotRequest::toJson() const {
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("secret"), secret},
                       {QStringLiteral("outputPath"), outputPath},
                       {QStringLiteral("fullWindow"), fullWindow},
                       {QStringLiteral("listWindows"), listWindows}};
    json::insertOptional(object, QStringLiteral("windowTitle"), windowTitle);
    json::insertOptional(object, QStringLiteral("windowIndex"), windowIndex,
                         [](qint64 value) { return QJsonValue(value); });
    return object;
}

SelfShotRequest SelfShotRequest::fromJson(const QJsonObject& object) {
    return {json::string(object, u"id"),
            json::string(object, u"secret"),
            json::string(object, u"outputPath"),
            json::optionalBoolean(object, u"fullWindow").value_or(false),
            json::optionalString(object, u"windowTitle"),
            json::optionalInteger(object, u"windowIndex"),
            json::optionalBoolean(object, u"listWindows").value_or(false)};
}

} // namespace pelicarte
