#pragma once

#include "PelicarteCore/model/ValueHash.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <tuple>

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
    auto fields() const { return std::tie(id, label, body, allowsAutoSubmit, isBuiltIn); }
    QJsonObject toJson() const;
    static SteeringPrompt fromJson(const QJsonObject& object);
};

inline size_t qHash(const SteeringPrompt& prompt, size_t seed = 0) {
    return hashFields(prompt, seed);
}

} // namespace pelicarte
