#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace pelicarte {

// The signed-in user's profile as the identity service reports it. Parsed, never written.
struct IdentityProfile {
    QString userId;
    std::optional<QString> organizationId;
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> avatarURL;

    bool operator==(const IdentityProfile&) const = default;

    bool avatarIsInlineDataURL() const;

    // The "me" reply: the user object at the top level or wrapped in "user". Never throws.
    static std::optional<IdentityProfile> parse(const QByteArray& meResponseJSON);
    static std::optional<IdentityProfile> parse(const QJsonObject& userObject);
};

} // namespace pelicarte
