#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelicarte {

struct SelfShotResult {
    QString id;
    bool ok = false;
    std::optional<QString> outputPath;
    std::optional<QString> error;
    std::optional<QStringList> windows;

    bool operator==(const SelfShotResult&) const = default;
    QJsonObject toJson() const;
    static SelfShotResult fromJson(const QJsonObject& object); // throws json::DecodeError
};

} // namespace pelicarte
