#pragma once

#include "support/WaitUntil.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>

namespace pelicarte::testing {

// A private session bus of its own dbus-daemon, gone with the object.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForReadyRead(10000))
            ADD_FAILURE() << "dbus-daemon did not start";
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateSessionBus() {
        for (const QString& name : std::as_const(m_names))
            QDBusConnection::disconnectFromBus(name);
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // A connection of its own to the bus, under a name unique to this bus.
    QDBusConnection connect(const QString& name) {
        const QString unique = name + QLatin1Char('@') + m_address;
        m_names.append(unique);
        return QDBusConnection::connectToBus(m_address, unique);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

// Pumps events until the condition holds or five seconds pass; returns the condition.
inline bool pumpUntil(const std::function<bool()>& condition) {
    return waitUntil(condition, 5000);
}

inline void pumpFor(int milliseconds) {
    runEventsFor(milliseconds);
}

// A desktop notification server that records what it is asked and sends the signals a test
// asks for; it offers an inline reply only when told to.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notification {
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
        uint id = 0;
    };

    FakeNotificationServer(QDBusConnection bus, QStringList offered)
        : capabilities(std::move(offered)), m_bus(std::move(bus)) {
        m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                             QDBusConnection::ExportAllSlots);
        owns = m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    // Sends one of the server's signals from this connection (from the owner by default).
    void emitSignal(const QString& name, const QVariantList& arguments) {
        emitSignalFrom(m_bus, name, arguments);
    }
    static void emitSignalFrom(QDBusConnection bus, const QString& name,
                               const QVariantList& arguments) {
        QDBusMessage signal =
            QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                       QStringLiteral("org.freedesktop.Notifications"), name);
        signal.setArguments(arguments);
        ASSERT_TRUE(bus.send(signal));
    }

    bool owns = false;
    QStringList capabilities;
    QList<Notification> notifications;
    QList<uint> closed;

public Q_SLOTS:
    uint Notify(const QString& appName, uint replacesId, const QString&, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int expireTimeout) {
        const uint id = replacesId != 0 ? replacesId : ++m_lastId;
        notifications.append(
            {appName, replacesId, summary, body, actions, hints, expireTimeout, id});
        return id;
    }
    void CloseNotification(uint id) { closed.append(id); }
    QStringList GetCapabilities() { return capabilities; }

private:
    QDBusConnection m_bus;
    uint m_lastId = 0;
};

} // namespace pelicarte::testing
