#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace pelicarte {

// The maker's description of the latest release.
struct AppReleaseManifest {
    QString version;
    std::optional<QString> build;
    QString url;
    std::optional<QString> notes;
    std::optional<QString> publishedAt; // kept as text, never parsed

    bool operator==(const AppReleaseManifest&) const = default;
    QJsonObject toJson() const;
    static AppReleaseManifest fromJson(const QJsonObject& object); // throws json::DecodeError
};

} // namespace pelicarte
