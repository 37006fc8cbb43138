/*
 * Starts a program with posix_spawn and follows it through a state shared with a detached thread
 * that waits for the exit. One lock guards the pid, flags, status and callback, and the child is
 * also reaped under it, which keeps signals from reaching a reused pid. Environment and streams
 * are read during launch, so they must be set before it. The callback is picked up once, at the
 * exit, so one set later is not called.
 */
#include "PelicarteCore/process/SystemChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace pelicarte {

struct SystemChildProcess::State {
    std::mutex lock;
    std::condition_variable exitedCondition;
    pid_t pid = 0;
    bool launched = false;
    bool exited = false;
    std::int32_t status = 0;
    TerminationCallback callback;
};

namespace {

// Owned C strings for an argv or envp, kept alive across the spawn.
class CStringList {
public:
    explicit CStringList(const QStringList& items) {
        for (const QString& item : items)
            m_storage.push_back(item.toLocal8Bit().toStdString());
        // Pointers are taken only after the storage is complete: a growing vector moves its
        // strings, and short ones hold their characters inside the object, so earlier pointers
        // would dangle.
        for (std::string& item : m_storage)
            m_pointers.push_back(item.data());
        // Both argv and envp must end with a null pointer.
        m_pointers.push_back(nullptr);
    }
    char* const* data() { return m_pointers.data(); }

private:
    std::vector<std::string> m_storage;
    std::vector<char*> m_pointers;
};

// Merges two cases into one number: a child that exits with 9 and one killed by signal 9 both give
// 9.
std::int32_t statusOf(int waitStatus) {
    if (WIFSIGNALED(waitStatus))
        return WTERMSIG(waitStatus);
    return WEXITSTATUS(waitStatus);
}

// The posix_spawn functions return their error number instead of setting errno, so the result
// itself goes into the exception.
void check(int result, const char* what) {
    if (result != 0)
        throw std::system_error(result, std::generic_category(), what);
}

} // namespace

// Waits for the exit without reaping, then reaps under the lock and reports.
void SystemChildProcess::watchExit(const std::shared_ptr<State>& state, pid_t pid) {
    siginfo_t info{};
    // The long wait holds no lock, so signals and queries still work meanwhile. WNOWAIT leaves the
    // exited child unreaped, which keeps its pid from being reused.
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR)
        ;
    TerminationCallback callback;
    std::int32_t status = 0;
    {
        const std::lock_guard guard(state->lock);
        int waitStatus = 0;
        // Reaping frees the pid. Doing it in the same locked section that sets exited means
        // signal() sees either a pid still reserved or the flag.
        while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR)
            ;
        status = statusOf(waitStatus);
        state->status = status;
        state->exited = true;
        callback = state->callback;
    }
    state->exitedCondition.notify_all();
    // Called without the lock, so the callback may ask for the status or send a signal. Threads in
    // waitForExit are notified first and may return before it has run.
    if (callback)
        callback(status);
}

SystemChildProcess::SystemChildProcess(QString executable, QStringList arguments)
    : m_executable(std::move(executable)), m_arguments(std::move(arguments)),
      m_state(std::make_shared<State>()) {}

SystemChildProcess::~SystemChildProcess() {
    // The watching thread keeps the state; it must not call back into a released owner.
    const std::lock_guard guard(m_state->lock);
    m_state->callback = nullptr;
}

void SystemChildProcess::setEnvironment(QStringList entries) {
    m_environment = std::move(entries);
}

void SystemChildProcess::setStandardStreams(StandardStreams streams) {
    m_streams = std::move(streams);
}

void SystemChildProcess::setTerminationCallback(TerminationCallback callback) {
    const std::lock_guard guard(m_state->lock);
    m_state->callback = std::move(callback);
}

void SystemChildProcess::launch() {
    posix_spawn_file_actions_t actions;
    check(posix_spawn_file_actions_init(&actions), "posix_spawn_file_actions_init");
    posix_spawnattr_t attributes;
    // Handled apart from the later errors, since only the file actions exist to be destroyed at
    // this point.
    if (const int error = posix_spawnattr_init(&attributes); error != 0) {
        posix_spawn_file_actions_destroy(&actions);
        check(error, "posix_spawnattr_init");
    }
    const auto cleanUp = [&] {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    };
    const QByteArray terminalPath =
        m_streams.controllingTerminal ? m_streams.controllingTerminal->toLocal8Bit() : QByteArray();
    // The first failure is kept and skips the remaining steps, so the clean-up runs once before
    // anything is thrown.
    int error = 0;
    if (m_streams.controllingTerminal) {
        // The child starts its new session before the file actions run. As session leader without
        // a terminal, it gets the one it opens as its controlling terminal.
        error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        if (error == 0)
            error = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO,
                                                     terminalPath.constData(), O_RDWR, 0);
        if (error == 0)
            error = posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
    }
    const std::pair<int, int> redirections[] = {{m_streams.input, STDIN_FILENO},
                                                {m_streams.output, STDOUT_FILENO},
                                                {m_streams.error, STDERR_FILENO}};
    // Added after the terminal, so an explicit descriptor replaces it for that stream. A negative
    // one leaves the stream as it is.
    for (const auto& [from, to] : redirections) {
        if (error == 0 && from >= 0)
            error = posix_spawn_file_actions_adddup2(&actions, from, to);
    }
    CStringList argv(QStringList{m_executable} + m_arguments);
    std::optional<CStringList> envp;
    // An empty list gives the child an empty environment; only an unset one inherits the parent's.
    if (m_environment)
        envp.emplace(*m_environment);
    // Used as a path as it stands: posix_spawn does not search PATH.
    const QByteArray path = m_executable.toLocal8Bit();
    pid_t pid = 0;
    if (error == 0)
        error = posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(),
                            envp ? envp->data() : environ);
    cleanUp();
    check(error, "Couldn't start the program");
    {
        // Filled in before the watcher starts, so a callback for a child that exits at once
        // already finds it launched.
        const std::lock_guard guard(m_state->lock);
        m_state->pid = pid;
        m_state->launched = true;
    }
    std::thread(&SystemChildProcess::watchExit, m_state, pid).detach();
}

bool SystemChildProcess::isRunning() const {
    const std::lock_guard guard(m_state->lock);
    return m_state->launched && !m_state->exited;
}

std::optional<std::int32_t> SystemChildProcess::terminationStatus() const {
    const std::lock_guard guard(m_state->lock);
    if (!m_state->exited)
        return std::nullopt;
    return m_state->status;
}

SystemCommandSignalResult SystemChildProcess::signal(std::int32_t signalNumber) {
    const std::lock_guard guard(m_state->lock);
    if (!m_state->launched || m_state->exited)
        return SystemCommandSignalResult::alreadyExited();
    // The lock stays held across kill, so the child cannot be reaped between the check and the
    // signal. One that has exited but is not yet reaped still counts as delivered.
    if (kill(m_state->pid, signalNumber) == 0)
        return SystemCommandSignalResult::delivered();
    if (errno == ESRCH)
        return SystemCommandSignalResult::alreadyExited();
    return SystemCommandSignalResult::failed(errno);
}

void SystemChildProcess::waitForExit() const {
    std::unique_lock guard(m_state->lock);
    // Returns at once when nothing was launched, as no exit would ever wake it.
    m_state->exitedCondition.wait(guard, [&] { return !m_state->launched || m_state->exited; });
}

} // namespace pelicarte
