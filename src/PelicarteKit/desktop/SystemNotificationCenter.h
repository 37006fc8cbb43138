#pragma once

#include "PelicarteKit/desktop/SystemNotification.h"
#include "PelicarteKit/desktop/SystemNotificationDelegate.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace pelicarte {

class ApplicationActivity;

// The application's notifications on the desktop's notification server
// (org.freedesktop.Notifications). The server only sees numbers; identifiers and user info stay
// here, and a response is believed only from the server that holds the service name and for a
// notification this process posted there. GUI thread.
class SystemNotificationCenter : public QObject,
                                 public SystemNotificationPosting,
                                 protected QDBusContext {
    Q_OBJECT

public:
    static constexpr const char* userInfoServerIdKey = "plb.serverId";
    static constexpr const char* userInfoSessionNameKey = "plb.sessionName";
    static constexpr const char* userInfoSocketNameKey = "plb.socketName";
    static constexpr const char* userInfoTitleKey = "plb.title";
    static constexpr const char* userInfoReplyNotDeliveredKey = "plb.replyNotDelivered";
    static constexpr const char* doSomethingForMeCategory = "plb.dsfm";
    static constexpr const char* replyActionIdentifier = "plb.dsfm.reply";
    // A click on the notification itself, and its closing by the user.
    static constexpr const char* defaultActionIdentifier = "default";
    static constexpr const char* dismissActionIdentifier = "plb.dismiss";

    static constexpr const char* serviceName = "org.freedesktop.Notifications";
    static constexpr const char* servicePath = "/org/freedesktop/Notifications";
    static constexpr const char* applicationName = "Pelicarte";
    static constexpr const char* desktopEntry = "com.norvanta.pelicarte";
    static constexpr const char* soundName = "message-new-instant";
    static constexpr const char* threadHint = "x-pelicarte-thread";

    // The activity tells whether one of the application's windows has the focus; it outlives the
    // centre.
    SystemNotificationCenter(QDBusConnection bus, const ApplicationActivity& activity,
                             QObject* parent = nullptr);
    ~SystemNotificationCenter() override;

    // The process's centre on the session bus, made on first use.
    static std::shared_ptr<SystemNotificationCenter> shared();

    // Makes the delegate decide presentation and handle responses, and asks the server what it
    // can do. The delegate must outlive the centre.
    void configure(SystemNotificationDelegate* delegate);

    void post(const SystemNotification& notification) override;
    void removeDelivered(const QString& identifier) override;

private Q_SLOTS:
    void actionInvoked(uint id, const QString& actionKey);
    void notificationReplied(uint id, const QString& text);
    void notificationClosed(uint id, uint reason);
    void serviceOwnerChanged(const QString& service, const QString& oldOwner,
                             const QString& newOwner);

private:
    // One identifier's notification: the server's number once known, a newer one waiting for it.
    struct Delivery {
        uint serverId = 0;
        bool inFlight = false;
        std::optional<SystemNotification> waiting;
        bool closeWanted = false;
        SystemNotification shown;
    };

    void connectSignals();
    void requestCapabilities();
    void send(const SystemNotification& notification);
    void posted(const QString& identifier, QDBusPendingCallWatcher* call);
    void close(uint serverId);
    QVariantMap hints(const SystemNotification& notification) const;
    QStringList actions(const SystemNotification& notification, QVariantMap& hints) const;
    bool offersInlineReply() const;
    // The identifier of a notification this process posted, when the current server sent this.
    std::optional<QString> believedIdentifier(uint serverId) const;
    void respond(const QString& identifier, NotificationResponse response);
    void warnUnavailable(const QString& why) const;

    QDBusConnection m_bus;
    const ApplicationActivity& m_activity;
    SystemNotificationDelegate* m_delegate = nullptr;
    QDBusServiceWatcher* m_ownerWatcher = nullptr;
    bool m_signalsConnected = false;
    // Absent until the server answered; posts wait for it.
    std::optional<QStringList> m_capabilities;
    bool m_capabilitiesRequested = false;
    QList<SystemNotification> m_waitingForCapabilities;
    // The unique bus name of the server that holds the service name.
    QString m_owner;
    QHash<QString, Delivery> m_deliveries;
    QHash<uint, QString> m_identifierByServerId;
};

} // namespace pelicarte
