#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace pelicarte::testing {

// A private session bus with gnome-keyring's Secret Service on it, its "login" collection
// unlocked, all files in a temporary HOME. The process's DBUS_SESSION_BUS_ADDRESS points at it
// for the fixture's life, so nothing touches the user's own keyring; the bus's services see no
// display, so an unlock prompt never reaches a screen.
class SecretServiceBus {
public:
    // `absent`: the service answers but has no collection to keep secrets in.
    enum class LoginCollection { unlocked, absent };

    explicit SecretServiceBus(LoginCollection login = LoginCollection::unlocked);
    ~SecretServiceBus();
    SecretServiceBus(const SecretServiceBus&) = delete;
    SecretServiceBus& operator=(const SecretServiceBus&) = delete;

    QString home() const { return m_home.path(); }
    // Locks the "login" collection again, as a desktop does when its screen locks; what is
    // stored in it stays there.
    void lockLoginCollection();

private:
    void start(LoginCollection login);
    void stop();

    QTemporaryDir m_home;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_keyring;
    QByteArray m_previousAddress;
};

// Points HOME and the XDG folders at a temporary folder and removes every way to a session bus,
// so a Secret Service cannot be reached or started.
class NoSessionBus {
public:
    NoSessionBus();
    ~NoSessionBus();
    NoSessionBus(const NoSessionBus&) = delete;
    NoSessionBus& operator=(const NoSessionBus&) = delete;

    QString home() const { return m_home.path(); }

private:
    QTemporaryDir m_home;
};

} // namespace pelicarte::testing
