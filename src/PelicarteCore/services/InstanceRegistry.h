#pragma once

#include "PelicarteCore/services/FileExchangeFolder.h"
#include "PelicarteCore/services/InstanceRegistryError.h"
#include "PelicarteCore/services/SingleInstance.h"

#include <QString>

#include <optional>

namespace pelicarte {

// The single-instance operations on Linux. Each GUI copy records its pid, uid and /proc start
// time in the registry folder; a record counts only while a process of that pid, uid and start
// time lives, so a copy that died, a reused pid or a command-line run never counts. Signals go
// only to a process that still matches its record.
class InstanceRegistry {
public:
    static constexpr const char* applicationId = "com.norvanta.pelicarte";

    // Throws InstanceRegistryError when the folder cannot be made private.
    explicit InstanceRegistry(const QString& folder = defaultFolder());
    ~InstanceRegistry();
    InstanceRegistry(const InstanceRegistry&) = delete;
    InstanceRegistry& operator=(const InstanceRegistry&) = delete;

    // $XDG_RUNTIME_DIR/pelicarte-instances, else "instances" in the application's folder.
    static QString defaultFolder();

    // This process, launched at its start time. Records it (throws InstanceRegistryError); the
    // record is removed again when the registry goes.
    RunningAppRef registerCurrentProcess();

    QList<RunningAppRef> runningApplications() const;
    void requestTermination(qint32 pid) const; // SIGTERM
    void forceTermination(qint32 pid) const;   // SIGKILL

    // The operations above plus a monotonic clock and a sleep of the calling thread.
    SingleInstance::Operations operations() const;

    // A live process's start time since boot in clock ticks and its owner; nothing once gone.
    struct ProcessIdentity {
        quint64 startTicks = 0;
        uint uid = 0;
        bool operator==(const ProcessIdentity&) const = default;
    };
    static std::optional<ProcessIdentity> identity(qint32 pid);
    static QDateTime launchDate(quint64 startTicks);

private:
    std::optional<ProcessIdentity> recordedIdentity(qint32 pid) const;
    void signalIfStillRecorded(qint32 pid, int signal) const;

    FileExchangeFolder m_folder;
    std::optional<qint32> m_registeredPid;
};

} // namespace pelicarte
