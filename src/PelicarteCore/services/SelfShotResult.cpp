#include "PelicarteCore/services/SelfShotResult.h"

#include "PelicarteCore/json/JsonCoding.h"

#include <QJsonArray>

namespace pelicarte {

QJsonObject SelfShotResult::toJson() const {
    QJsonObject object{{QStringLiteral("id"), id}, {QStringLiteral("ok"), ok}};
    json::insertOptional(object, QStringLiteral("outputPath"), outputPath);
    json::insertOptional(object, QStringLiteral("error"), error);
    json::insertOptional(object, QStringLiteral("windows"), windows, [](const QStringList& titles) {
        return QJsonArray::fromStringList(titles);
    });
    return object;
}

SelfShotResult SelfShotResult::fromJson(const QJsonObject& object) {
    std::optional<QStringList> windows;
    if (const QJsonValue value = object.value(QStringLiteral("windows"));
        !value.isUndefined() && !value.isNull()) {
        windows.emplace();
        for (const QJsonValue& title : json::array(object, u"windows")) {
            if (!title.isString())
                throw json::DecodeError("window title is not a string");
            windows->append(title.toString());
        }
    }
    return {json::string(object, u"id"), json::boolean(object, u"ok"),
            json::optionalString(object, u"outputPath"), json::optionalString(object, u"error"),
            windows};
}

} // namespace pelicarte
