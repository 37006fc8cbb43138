/*
 * Turns an identity reply into a profile, or into nothing when no usable id is found. The byte
 * overload unwraps the JSON and passes one object at a time to the object overload, which alone
 * decides what counts as a profile.
 */
#include "PelicarteCore/model/IdentityProfile.h"

#include <QJsonDocument>

namespace pelicarte {

namespace {

// A member that is text and not blank, exactly as received.
std::optional<QString> nonBlankText(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().trimmed().isEmpty())
        return std::nullopt;
    return value.toString();
}

} // namespace

bool IdentityProfile::avatarIsInlineDataURL() const {
    return avatarURL && avatarURL->startsWith(QLatin1String("data:"));
}

std::optional<IdentityProfile> IdentityProfile::parse(const QByteArray& meResponseJSON) {
    const QJsonDocument document = QJsonDocument::fromJson(meResponseJSON);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject top = document.object();
    const QJsonValue user = top.value(QLatin1String("user"));
    if (user.isObject()) {
        if (auto profile = parse(user.toObject()))
            return profile;
    }
    // Also reached when "user" is an object without a usable id, so {"user":{},"id":"7"} still
    // gives a profile with the id 7.
    return parse(top);
}

std::optional<IdentityProfile> IdentityProfile::parse(const QJsonObject& userObject) {
    QString idKey = QStringLiteral("userId");
    // The first key present wins even if its value is unusable: {"id":"","user_id":"u1"} gives no
    // profile rather than u1.
    for (const char* key : {"id", "user_id"}) {
        if (userObject.contains(QLatin1String(key))) {
            idKey = QLatin1String(key);
            break;
        }
    }
    const auto id = nonBlankText(userObject, idKey);
    if (!id)
        return std::nullopt;
    // Only the id loses its surrounding blanks; the other texts keep theirs.
    return IdentityProfile{id->trimmed(),
                           nonBlankText(userObject, QStringLiteral("organization_id")),
                           nonBlankText(userObject, QStringLiteral("name")),
                           nonBlankText(userObject, QStringLiteral("email")),
                           nonBlankText(userObject, QStringLiteral("avatar_url"))};
}

} // namespace pelicarte
