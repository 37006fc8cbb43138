#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

namespace pelicarte {

// One entry of the steering-prompt library. Every key is required when read.
struct SteeringPrompt {
    QUuid id;
    QString label;
    QString body;
    bool allowsAutoSubmit = false;
    bool isBuiltIn = false;

    // The prompt that ships with the application.
    static const SteeringPrompt& seedBuiltIn();

    bool operator==(const SteeringPrompt&) const = default;
    QJsonObject toJson() const;
    static SteeringPrompt fromJson(const QJsonObject& object);
};

size_t qHash(const SteeringPrompt& prompt, size_t seed = 0);

} // namespace pelicarte
