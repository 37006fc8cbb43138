#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace pelicarte {

// How a notification arriving while the application is in front is shown.
enum class NotificationPresentation { listOnly, bannerListAndSound };

// What the user did with a delivered notification.
struct NotificationResponse {
    QString actionIdentifier;
    QHash<QString, QString> userInfo;
    // The text typed into the inline reply, when the action was a reply.
    std::optional<QString> typedText;

    bool operator==(const NotificationResponse&) const = default;
};

// Decides the presentation of the application's notifications and handles the user's responses.
class SystemNotificationDelegate {
public:
    virtual ~SystemNotificationDelegate() = default;
    // May be called on any thread.
    virtual NotificationPresentation willPresent(const QHash<QString, QString>& userInfo) = 0;
    virtual void didReceive(const NotificationResponse& response) = 0;
};

} // namespace pelicarte
