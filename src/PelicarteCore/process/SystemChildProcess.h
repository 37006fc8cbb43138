#pragma once

#include "PelicarteCore/process/SystemCommandProcess.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

// A child program: spawned without a shell, watched by a thread of its own that reports the exit
// once. The child is reaped only under the object's lock, so a signal never reaches a process
// that merely reused its id.
class SystemChildProcess {
public:
    using TerminationCallback = std::function<void(std::int32_t status)>;

    // Descriptors the child gets as its standard streams; -1 keeps the application's own.
    struct StandardStreams {
        int input = -1;
        int output = -1;
        int error = -1;
        // When set, the child starts a session of its own and opens this terminal as its
        // standard input and output, which makes it the controlling terminal (window-size
        // changes then reach the child).
        std::optional<QString> controllingTerminal;
    };

    SystemChildProcess(QString executable, QStringList arguments);
    ~SystemChildProcess();
    SystemChildProcess(const SystemChildProcess&) = delete;
    SystemChildProcess& operator=(const SystemChildProcess&) = delete;

    // "NAME=value" entries; without a call the child gets the application's environment.
    void setEnvironment(QStringList entries);
    void setStandardStreams(StandardStreams streams);
    // Called with the exit code, or the number of the signal that ended the child.
    void setTerminationCallback(TerminationCallback callback);

    // Throws std::system_error when the program cannot be started.
    void launch();

    bool isRunning() const;
    std::optional<std::int32_t> terminationStatus() const;
    SystemCommandSignalResult signal(std::int32_t signalNumber);
    // Blocks until the child has exited; returns at once for a child never launched.
    void waitForExit() const;

    QString executable() const { return m_executable; }
    QStringList arguments() const { return m_arguments; }

private:
    struct State;
    // Waits for the exit without reaping, then reaps under the lock and reports.
    static void watchExit(const std::shared_ptr<State>& state, pid_t pid);

    const QString m_executable;
    const QStringList m_arguments;
    std::optional<QStringList> m_environment;
    StandardStreams m_streams;
    std::shared_ptr<State> m_state;
};

} // namespace pelicarte
