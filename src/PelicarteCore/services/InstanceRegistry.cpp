/*
 * Keeps one small record per running copy in a shared folder and checks each record against /proc
 * before trusting it. Registering writes the pid, uid and start time under the pid's name; listing
 * and signalling read that record back and compare it with the live process. The start time ties
 * the two together, since a pid alone may be reused. A file error while the folder is set up or
 * the record is written comes out as InstanceRegistryError.
 */
#include "PelicarteCore/services/InstanceRegistry.h"

#include "PelicarteCore/persistence/AppPaths.h"
#include "PelicarteCore/persistence/FileError.h"
#include "PelicarteCore/persistence/FileSystem.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace pelicarte {

namespace {

std::optional<quint64> bootTimeSeconds() {
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // For a line "btime 1700000000" the six characters of the prefix are cut and the rest is read
    // as seconds since the epoch.
    for (const QByteArray& line : stat.readAll().split('\n'))
        if (line.startsWith("btime "))
            return line.mid(6).trimmed().toULongLong();
    return std::nullopt;
}

// Runs a step on the records; a file error becomes the registry's own.
template <typename Step> auto registryStep(Step step) {
    try {
        return step();
    } catch (const FileError& error) {
        throw InstanceRegistryError(QString::fromUtf8(error.what()));
    }
}

} // namespace

// The folder is built inside the step because a FileError from a member initialiser could not be
// caught in the constructor's body.
InstanceRegistry::InstanceRegistry(const QString& folder)
    : m_folder(registryStep([&] { return FileExchangeFolder(folder); })) {}

InstanceRegistry::~InstanceRegistry() {
    // Without a registration there is no record of its own to take away.
    if (m_registeredPid)
        m_folder.remove(QString::number(*m_registeredPid));
}

QString InstanceRegistry::defaultFolder() {
    // A relative path is passed over: it would depend on the working directory, and copies started
    // from different places would not find each other.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir::cleanPath(runtime) + QStringLiteral("/pelicarte-instances");
    return AppPaths::applicationSupport() + QStringLiteral("/instances");
}

// Takes the owner from the /proc folder itself and the start time from its stat file. A zombie (Z)
// or dead (X) process counts as gone although /proc may still list it.
std::optional<InstanceRegistry::ProcessIdentity> InstanceRegistry::identity(qint32 pid) {
    const QString base = QStringLiteral("/proc/%1").arg(pid);
    struct stat status {};
    if (pid <= 0 || ::stat(QFile::encodeName(base).constData(), &status) != 0)
        return std::nullopt;
    QFile stat(base + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The command name may hold blanks and parentheses: the fields start after the last ")".
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // fields[0] is the state (field 3), so start time (field 22) is fields[19].
    if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X")
        return std::nullopt;
    bool ok = false;
    const quint64 start = fields[19].toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return ProcessIdentity{start, status.st_uid};
}

// Adds the ticks since boot to the boot time. At 100 ticks a second, 12345 ticks give 12345 * 1000
// / 100 = 123450 ms; multiplying first keeps the fraction of a second.
QDateTime InstanceRegistry::launchDate(quint64 startTicks) {
    static const std::optional<quint64> boot = bootTimeSeconds();
    static const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    return QDateTime::fromMSecsSinceEpoch(qint64(boot.value_or(0)) * 1000 +
                                              qint64(startTicks * 1000 / quint64(ticksPerSecond)),
                                          Qt::UTC);
}

RunningAppRef InstanceRegistry::registerCurrentProcess() {
    const qint32 pid = qint32(::getpid());
    const auto own = identity(pid);
    const quint64 start = own ? own->startTicks : 0;
    registryStep([&] {
        m_folder.write(QString::number(pid),
                       QStringLiteral("%1 %2 %3\n").arg(pid).arg(::getuid()).arg(start).toLatin1());
    });
    // Set only after the write succeeded, so the destructor never removes a record this registry
    // did not write.
    m_registeredPid = pid;
    return {pid, QString::fromLatin1(applicationId), launchDate(start)};
}

std::optional<InstanceRegistry::ProcessIdentity>
InstanceRegistry::recordedIdentity(qint32 pid) const {
    const auto bytes = m_folder.read(QString::number(pid));
    if (!bytes)
        return std::nullopt;
    // A record such as "4242 1000 98765" must have exactly three fields, and its pid must match
    // the file name it was read from.
    const QList<QByteArray> fields = bytes->trimmed().split(' ');
    bool pidOk = false, uidOk = false, startOk = false;
    if (fields.size() != 3 || fields[0].toInt(&pidOk) != pid)
        return std::nullopt;
    const ProcessIdentity recorded{fields[2].toULongLong(&startOk), fields[1].toUInt(&uidOk)};
    if (!pidOk || !uidOk || !startOk || recorded.uid != ::getuid())
        return std::nullopt;
    return recorded;
}

QList<RunningAppRef> InstanceRegistry::runningApplications() const {
    QList<RunningAppRef> result;
    for (const QString& name : m_folder.names()) {
        bool ok = false;
        const qint32 pid = name.toInt(&ok);
        // "007" parses as 7 but does not print back the same, so such a name is no record.
        if (!ok || QString::number(pid) != name)
            continue;
        const auto recorded = recordedIdentity(pid);
        // An empty identity never equals a record, so a dead process and a reused pid both fail
        // here. A record that cannot be decoded is neither listed nor deleted.
        if (recorded && identity(pid) == recorded)
            result.append(
                {pid, QString::fromLatin1(applicationId), launchDate(recorded->startTicks)});
        else if (recorded && pid != m_registeredPid)
            m_folder.remove(name); // its process is gone
    }
    return result;
}

void InstanceRegistry::signalIfStillRecorded(qint32 pid, int signal) const {
    // The descriptor pins the process: if it ends and the pid is reused after the check, the
    // signal fails instead of reaching the newcomer.
    const filesystem::UniqueFd process(int(::syscall(SYS_pidfd_open, pid, 0)));
    if (process.get() < 0)
        return;
    const auto recorded = recordedIdentity(pid);
    if (recorded && identity(pid) == recorded)
        ::syscall(SYS_pidfd_send_signal, process.get(), signal, nullptr, 0);
}

void InstanceRegistry::requestTermination(qint32 pid) const {
    signalIfStillRecorded(pid, SIGTERM);
}

void InstanceRegistry::forceTermination(qint32 pid) const {
    signalIfStillRecorded(pid, SIGKILL);
}

// The first three operations hold a pointer to this registry, so it must outlive them. The clock's
// values only mean something as differences.
SingleInstance::Operations InstanceRegistry::operations() const {
    return {
        [this] { return runningApplications(); },
        [this](qint32 pid) { requestTermination(pid); },
        [this](qint32 pid) { forceTermination(pid); },
        [] {
            return std::chrono::duration<double>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        },
        [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); },
    };
}

} // namespace pelicarte
