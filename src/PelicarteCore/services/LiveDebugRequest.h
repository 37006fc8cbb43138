#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace pelicarte {

struct LiveDebugArgs {
    std::optional<qint64> maxBytes; // byte budget of "get_recent_log"

    bool operator==(const LiveDebugArgs&) const = default;
    QJsonObject toJson() const;
    static LiveDebugArgs fromJson(const QJsonObject& object); // throws json::DecodeError
};

// A question from support. The query stays plain text so that an unknown name still decodes and
// is answered with an error.
struct LiveDebugRequest {
    qint64 v = 0;
    QString session;
    QString id;
    QString query;
    std::optional<LiveDebugArgs> args;

    bool operator==(const LiveDebugRequest&) const = default;
    QJsonObject toJson() const;
    static LiveDebugRequest fromJson(const QJsonObject& object); // throws json::DecodeError
};

} // namespace pelicarte
