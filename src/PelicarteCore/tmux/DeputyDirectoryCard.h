#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

namespace pelicarte {

// One deputy as the agent tool's directory publishes it.
struct DeputyDirectoryCard {
    QString name;
    QString id;
    QString description;
    QString liveness; // "live" marks a running deputy

    bool operator==(const DeputyDirectoryCard&) const = default;

    QJsonObject toJson() const;
    // Every key is required; throws json::DecodeError.
    static DeputyDirectoryCard fromJson(const QJsonObject& object);
};

size_t qHash(const DeputyDirectoryCard& card, size_t seed = 0);

} // namespace pelicarte
