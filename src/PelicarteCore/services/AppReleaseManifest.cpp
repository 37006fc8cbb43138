#include "PelicarteCore/services/AppReleaseManifest.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

QJsonObject AppReleaseManifest::toJson() const {
    QJsonObject object{{QStringLiteral("version"), version}, {QStringLiteral("url"), url}};
    json::insertOptional(object, QStringLiteral("build"), build);
    json::insertOptional(object, QStringLiteral("notes"), notes);
    json::insertOptional(object, QStringLiteral("publishedAt"), publishedAt);
    return object;
}

AppReleaseManifest AppReleaseManifest::fromJson(const QJsonObject& object) {
    return {json::string(object, u"version"), json::optionalString(object, u"build"),
            json::string(object, u"url"), json::optionalString(object, u"notes"),
            json::optionalString(object, u"publishedAt")};
}

} // namespace pelicarte
