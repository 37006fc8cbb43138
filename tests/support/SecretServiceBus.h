#pragma once

#include "support/SavedSessionEnvironment.h"

#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace pelicarte::testing {

// gnome-keyring's Secret Service with its "login" collection unlocked, all files in a temporary
// HOME, on a private session bus. The process's DBUS_SESSION_BUS_ADDRESS, HOME and XDG folders
// point there for the fixture's life, so nothing touches the user's own keyring; the bus's
// services see no display, so an unlock prompt never reaches a screen.
//
// The bus itself lives as long as the process: GLib keeps its session connection for as long
// as anything holds it, and libsecret holds it past its own teardown after an unlock prompt, so
// a bus that ended with one fixture would leave the next fixture's clients a closed connection.
// The bus starts no services on demand, so between fixtures there is no Secret Service on it.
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

    SavedSessionEnvironment m_saved;
    QTemporaryDir m_home;
    std::unique_ptr<QProcess> m_keyring;
};

// Points HOME and the XDG folders at a temporary folder and removes every way to a session bus,
// so a Secret Service cannot be reached or started; all of it comes back when the fixture ends.
class NoSessionBus {
public:
    NoSessionBus();
    ~NoSessionBus();
    NoSessionBus(const NoSessionBus&) = delete;
    NoSessionBus& operator=(const NoSessionBus&) = delete;

    QString home() const { return m_home.path(); }

private:
    SavedSessionEnvironment m_saved;
    QTemporaryDir m_home;
};

} // namespace pelicarte::testing
