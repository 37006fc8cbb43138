#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace pelicarte {

// The routing model's JSON reply.
struct DispatchLLMResponse {
    QString cleanedRequest;
    bool isNewRequest = false;
    std::optional<QString> targetSessionId;
    std::optional<QString> newSessionName;
    std::optional<QString> rationale;

    bool operator==(const DispatchLLMResponse&) const = default;
    QJsonObject toJson() const;
    static DispatchLLMResponse fromJson(const QJsonObject& object);
};

size_t qHash(const DispatchLLMResponse& response, size_t seed = 0);

} // namespace pelicarte
