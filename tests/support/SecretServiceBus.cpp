// Before any Qt header: GLib names a field "signals", which Qt's keyword macro would replace.
#include <libsecret/secret.h>

#include "support/SecretServiceBus.h"

#include "support/SshServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>
#include <memory>
#include <stdexcept>
#include <sys/prctl.h>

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

// The program ends with the test process however that ends, a crash included.
void endWithThisProcess(QProcess& process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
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

// Waits, up to five seconds, until the Secret Service's name is owned on the bus (or free).
bool secretServiceAnswersWithin(const QString& address, bool answers) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (secretServiceAnswers(address) == answers)
            return true;
        QThread::msleep(25);
    }
    return false;
}

std::unique_ptr<QProcess>& sharedBus() {
    static std::unique_ptr<QProcess> bus;
    return bus;
}

// Runs as the application object goes: a QProcess still running at static destruction is torn
// down after the parts of Qt it needs to end its child.
void endSharedBus() {
    const std::unique_ptr<QProcess> bus = std::move(sharedBus());
    if (!bus)
        return;
    bus->terminate();
    if (!bus->waitForFinished(5000))
        bus->kill();
    bus->waitForFinished(5000);
}

// One session bus for the process's life, with no services to start on demand: only the
// fixtures' keyrings ever own a name on it. It ends with the application object.
QString sharedBusAddress() {
    static const QTemporaryDir folder;
    static const QString address = [] {
        const QString config = folder.filePath(QStringLiteral("session.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("no private bus configuration");
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                   "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir=" +
                   folder.path().toUtf8() +
                   "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        auto bus = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        bus->setProcessEnvironment(environment);
        endWithThisProcess(*bus);
        bus->start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
        if (!bus->waitForReadyRead(10000))
            throw std::runtime_error("dbus-daemon did not start");
        const QString printed = QString::fromUtf8(bus->readLine()).trimmed();
        sharedBus() = std::move(bus);
        qAddPostRoutine(endSharedBus);
        return printed;
    }();
    return address;
}

} // namespace

SecretServiceBus::SecretServiceBus(LoginCollection login) {
    try {
        start(login);
    } catch (...) {
        stop();
        throw;
    }
}

void SecretServiceBus::start(LoginCollection login) {
    pointHomeAt(m_home.path());
    const QString address = sharedBusAddress();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

    m_keyring = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_keyring->setProcessEnvironment(environment);
    endWithThisProcess(*m_keyring);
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
    if (!secretServiceAnswersWithin(address, true))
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
    // libsecret keeps its service proxy for the process; the next keyring needs a fresh one.
    secret_service_disconnect();
    if (!m_keyring)
        return;
    m_keyring->terminate();
    if (!m_keyring->waitForFinished(5000))
        m_keyring->kill();
    m_keyring->waitForFinished(5000);
    // The bus drops the name a moment after the process ends; the next fixture's keyring must
    // find it free.
    secretServiceAnswersWithin(sharedBusAddress(), false);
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
