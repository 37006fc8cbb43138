// Before any Qt header: GLib names a field "signals", which Qt's keyword macro would replace.
#include <libsecret/secret.h>

#include "support/SecretServiceBus.h"

#include "support/SshServer.h"

#include <QDir>
#include <QThread>

#include <stdexcept>

namespace pelicarte::testing {

namespace {

void pointHomeAt(const QString& home) {
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/cache")).toUtf8());
    const QString runtime = home + QStringLiteral("/run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
}

bool secretServiceAnswers(const QString& address) {
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral("dbus-send"),
                {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                 QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/"),
                 QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                 QStringLiteral("string:org.freedesktop.secrets")});
    probe.waitForFinished(5000);
    return probe.readAllStandardOutput().contains("boolean true");
}

} // namespace

SecretServiceBus::SecretServiceBus(LoginCollection login)
    : m_previousAddress(qgetenv("DBUS_SESSION_BUS_ADDRESS")) {
    try {
        start(login);
    } catch (...) {
        stop();
        throw;
    }
}

void SecretServiceBus::start(LoginCollection login) {
    pointHomeAt(m_home.path());
    m_bus = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_bus->setProcessEnvironment(environment);
    m_bus->start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"),
                  QStringLiteral("--print-address=1")});
    if (!m_bus->waitForReadyRead(10000))
        throw std::runtime_error("dbus-daemon did not start");
    const QString address = QString::fromUtf8(m_bus->readLine()).trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

    m_keyring = std::make_unique<QProcess>();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    m_keyring->setProcessEnvironment(environment);
    QStringList arguments{QStringLiteral("--foreground"), QStringLiteral("--components=secrets")};
    if (login == LoginCollection::unlocked)
        arguments.append(QStringLiteral("--unlock"));
    m_keyring->start(QStringLiteral("gnome-keyring-daemon"), arguments);
    if (!m_keyring->waitForStarted(10000))
        throw std::runtime_error("gnome-keyring-daemon did not start");
    if (login == LoginCollection::unlocked)
        m_keyring->write("pelicarte-test");
    m_keyring->waitForBytesWritten(5000);
    m_keyring->closeWriteChannel();
    for (int attempt = 0; attempt < 200 && !secretServiceAnswers(address); ++attempt)
        QThread::msleep(25);
    if (!secretServiceAnswers(address))
        throw std::runtime_error("the Secret Service did not appear on the private bus");
}

void SecretServiceBus::lockLoginCollection() {
    runProgram(QStringLiteral("dbus-send"),
               {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=org.freedesktop.secrets"),
                QStringLiteral("/org/freedesktop/secrets"),
                QStringLiteral("org.freedesktop.Secret.Service.Lock"),
                QStringLiteral("array:objpath:/org/freedesktop/secrets/collection/login")});
}

SecretServiceBus::~SecretServiceBus() {
    stop();
}

void SecretServiceBus::stop() {
    // libsecret keeps its service proxy for the process; a later bus needs a fresh one.
    secret_service_disconnect();
    for (auto* process : {m_keyring.get(), m_bus.get()}) {
        if (!process)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
        process->waitForFinished(5000);
    }
    if (m_previousAddress.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_previousAddress);
}

NoSessionBus::NoSessionBus() {
    pointHomeAt(m_home.path());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    // Without these a GLib client would look for a bus socket in the runtime folder.
    QDir(m_home.path() + QStringLiteral("/run")).removeRecursively();
    qunsetenv("XDG_RUNTIME_DIR");
}

NoSessionBus::~NoSessionBus() = default;

} // namespace pelicarte::testing
