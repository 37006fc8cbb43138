#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace pelicarte {

// A title the organizer proposed for a conversation that has no name of its own yet.
struct ProvisionalTitle {
    QString sessionId;
    QString title;
    QDateTime generatedAt;

    bool operator==(const ProvisionalTitle&) const = default;
    QJsonObject toJson() const;
    static ProvisionalTitle fromJson(const QJsonObject& object);
};

} // namespace pelicarte
