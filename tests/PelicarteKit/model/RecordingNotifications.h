#pragma once

#include "PelicarteKit/desktop/SystemNotification.h"

#include <QList>
#include <QStringList>

namespace pelicarte::testing {

// A notification service that keeps what the model posts and withdraws.
class RecordingNotifications final : public SystemNotificationPosting {
public:
    void post(const SystemNotification& notification) override { posted.append(notification); }
    void removeDelivered(const QString& identifier) override { removed.append(identifier); }
    QList<SystemNotification> posted;
    QStringList removed;
};

} // namespace pelicarte::testing
