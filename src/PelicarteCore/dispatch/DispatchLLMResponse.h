/*
 * Carries the model's answer as a comparable, hashable value between JSON decoding and plan
 * resolution.
 */
#pragma once

#include "PelicarteCore/model/ValueHash.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <tuple>

namespace pelicarte {

// The routing model's JSON reply.
struct DispatchLLMResponse {
    QString cleanedRequest;
    bool isNewRequest = false;
    std::optional<QString> targetSessionId;
    std::optional<QString> newSessionName;
    std::optional<QString> rationale;

    bool operator==(const DispatchLLMResponse&) const = default;
    // The tuple holds references, so it must not outlive this object. The defaulted equality picks
    // up a new member by itself; this list has to be extended by hand.
    auto fields() const {
        return std::tie(cleanedRequest, isNewRequest, targetSessionId, newSessionName, rationale);
    }
    QJsonObject toJson() const;
    static DispatchLLMResponse fromJson(const QJsonObject& object);
};

inline size_t qHash(const DispatchLLMResponse& response, size_t seed = 0) {
    return hashFields(response, seed);
}

} // namespace pelicarte
