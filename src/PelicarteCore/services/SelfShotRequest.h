#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace pelicarte {

// A request for a PNG image of one of the application's windows, or for their list.
struct SelfShotRequest {
    QString id;
    QString secret;
    QString outputPath;
    bool fullWindow = false;
    std::optional<QString> windowTitle;
    std::optional<qint64> windowIndex;
    bool listWindows = false;

    bool hasWindowSelector() const;
    bool operator==(const SelfShotRequest&) const = default;
    QJsonObject toJson() const;
    static SelfShotRequest fromJson(const QJsonObject& object); // throws json::DecodeError
};

} // namespace pelicarte
