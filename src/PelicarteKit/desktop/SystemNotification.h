#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace pelicarte {

// One notification as the application posts it. A later one with the same identifier replaces it.
struct SystemNotification {
    QString title;
    // Left out when empty.
    QString body;
    QString identifier;
    std::optional<QString> categoryIdentifier;
    // Kept in this process and handed back with the user's response.
    QHash<QString, QString> userInfo;
    std::optional<QString> threadIdentifier;

    bool operator==(const SystemNotification&) const = default;
};

// Where the application model posts its notifications; absent when the process has no
// notification service to speak to.
class SystemNotificationPosting {
public:
    virtual ~SystemNotificationPosting() = default;
    virtual void post(const SystemNotification& notification) = 0;
    // Withdraws the delivered notification posted under the identifier, if any.
    virtual void removeDelivered(const QString& identifier) = 0;
};

} // namespace pelicarte
