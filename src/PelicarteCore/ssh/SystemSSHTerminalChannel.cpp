/*
 * Runs one ssh process on a local pseudo-terminal and offers it as a stream of chunks plus send,
 * resize and close. create() opens the descriptors, starts the process and gives a shared State to
 * a detached reader thread and to the exit callback. Both hold the channel weakly, so releasing
 * the channel ends the session. The reader polls the master and ssh's error pipe and pushes
 * terminal output into the stream. A clean exit finishes the stream at once, a failed one after a
 * short delay and perhaps a message. shutDown() wakes every poller and waits for them before it
 * closes the master.
 */
#include "PelicarteCore/ssh/SystemSSHTerminalChannel.h"

#include "PelicarteCore/persistence/AppPaths.h"
#include "PelicarteCore/persistence/FileSystem.h"
#include "PelicarteCore/process/SystemCommandDeadlineScheduling.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/ssh/SystemSSHConnection.h"

#include <QProcess>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace pelicarte {

namespace {

constexpr std::size_t readBufferSize = 4096;
// Both limits must be reached before a failed session counts as having drawn a screen. 5000 bytes
// with 3 escape characters still fall short, so the failure is reported.
constexpr qint64 fullScreenBytes = 1024;
constexpr qint64 fullScreenEscapes = 8;
// Gives the reader time to push and count output that was still in the terminal when ssh exited,
// since finishAfterFailure judges by those counts.
constexpr double failureReportDelaySeconds = 0.15;

// The winsize fields are unsigned short. Clamping turns 70000 into 65535 and -5 into 0, where a
// bare cast would wrap 70000 round to 4464.
unsigned short windowDimension(int value) {
    return static_cast<unsigned short>(std::clamp(value, 0, 65535));
}

// Reads the present flags first and adds to them, because the set commands replace the whole flag
// word.
void setFlag(int fd, int command, int getCommand, int flag) {
    fcntl(fd, command, fcntl(fd, getCommand) | flag);
}

} // namespace

// Everything the reading thread, the exit callback and the channel share. The master descriptor
// is closed only once the reader has stopped and no write or resize is using it.
struct SystemSSHTerminalChannel::State {
    QString hostAlias;
    std::optional<int> port;
    Launch launch;
    bool suppressInitialFailureMessage = false;
    std::shared_ptr<TerminalChunkStream> stream =
        std::make_shared<TerminalChunkStream>(bufferCapChunks);

    // Null once shutDown has run, so it may be used only between beginOperation and endOperation,
    // or by the reader after it has seen closed as false.
    std::unique_ptr<filesystem::UniqueFd> master;
    std::unique_ptr<filesystem::UniqueFd> standardError;
    // Written once by shutDown and not read back, so it stays readable and wakes the reader and
    // every blocked send, however many there are.
    filesystem::UniqueFd wake{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};

    // Guards the fields from closed down to operationsInFlight, and the release of the master.
    std::mutex lock;
    std::condition_variable idle;
    // Goes from false to true once and is not reset; a closed channel cannot be reopened.
    bool closed = false;
    qint64 terminalBytesDelivered = 0;
    qint64 terminalEscapeBytesDelivered = 0;
    bool readerRunning = false;
    std::thread::id readerThread;
    int operationsInFlight = 0;

    // ssh's own standard error, collected while it runs.
    std::mutex errorLock;
    // Has its own lock because finishStandardError may wait for end of file while holding it, and
    // writes, resizes and closing must not stall behind that wait.
    QByteArray errorData;
    bool errorDetached = false;

    // Starts a write or resize unless the channel is closed.
    bool beginOperation() {
        // The closed check and the count change under one lock, so shutDown either sees this
        // operation and waits for it or has already turned it away. Each true result needs exactly
        // one endOperation, or shutDown waits forever.
        const std::lock_guard guard(lock);
        if (closed)
            return false;
        ++operationsInFlight;
        return true;
    }
    void endOperation() {
        {
            const std::lock_guard guard(lock);
            --operationsInFlight;
        }
        idle.notify_all();
    }
    bool isWoken() const {
        pollfd entry{wake.get(), POLLIN, 0};
        return poll(&entry, 1, 0) > 0;
    }
    // Appends what standard error has now; false once it needs no more watching.
    bool collectStandardError() {
        // Does a single read per call, so the reader gets back to the terminal quickly. False
        // means end of file, a real error, or that finishStandardError or detachStandardError has
        // taken over; a passing EAGAIN or EINTR keeps the pipe watched.
        const std::lock_guard guard(errorLock);
        if (errorDetached)
            return false;
        std::array<char, readBufferSize> buffer{};
        const ssize_t count = read(standardError->get(), buffer.data(), buffer.size());
        if (count > 0) {
            errorData.append(buffer.data(), count);
            return true;
        }
        return count < 0 && (errno == EAGAIN || errno == EINTR);
    }
    // Stops watching standard error, reads it to end of file and returns everything collected.
    QByteArray finishStandardError() {
        const std::lock_guard guard(errorLock);
        // Set under the lock, so a reader that was already told the pipe is readable finds the
        // flag and leaves the remaining bytes to this loop.
        errorDetached = true;
        std::array<char, readBufferSize> buffer{};
        for (;;) {
            const ssize_t count = read(standardError->get(), buffer.data(), buffer.size());
            if (count > 0) {
                errorData.append(buffer.data(), count);
            } else if (count < 0 && errno == EAGAIN) {
                // The pipe is non-blocking, so sleep here until there is data or a hang-up instead
                // of spinning. End of file comes only when every copy of the write end is closed.
                pollfd entry{standardError->get(), POLLIN, 0};
                poll(&entry, 1, -1);
            } else if (count == 0 || errno != EINTR) {
                return errorData;
            }
        }
    }
    // Used after a clean exit, when the error text is not wanted.
    void detachStandardError() {
        const std::lock_guard guard(errorLock);
        errorDetached = true;
    }
};

SystemSSHTerminalChannel::SystemSSHTerminalChannel(ConstructionKey, std::shared_ptr<State> state,
                                                   std::shared_ptr<SystemChildProcess> process)
    : m_state(std::move(state)), m_process(std::move(process)) {}

SystemSSHTerminalChannel::~SystemSSHTerminalChannel() {
    shutDown();
}

QStringList SystemSSHTerminalChannel::terminalArguments(const QString& hostAlias,
                                                        std::optional<int> port,
                                                        const QString& controlSocketDir, int lane) {
    // Each setting becomes two arguments, "-o" and its value.
    const auto option = [](const char* value) {
        return QStringList{QStringLiteral("-o"), QString::fromLatin1(value)};
    };
    // The alias has to come last, because ssh takes whatever follows the destination as a remote
    // command. "-tt" asks for a remote terminal even if ssh's input is not one. With an interval
    // of 5 and a count of 3, a silent server is given up after about 15 seconds.
    return QStringList{QStringLiteral("-tt")} + option("StrictHostKeyChecking=accept-new") +
           option("ConnectTimeout=8") + option("ServerAliveInterval=5") +
           option("ServerAliveCountMax=3") + option("SendEnv=TERM") +
           SystemSSHConnection::controlMasterOptions(controlSocketDir, lane) +
           SystemSSHConnection::portArguments(QStringLiteral("-p"), port) + QStringList{hostAlias};
}

QStringList
SystemSSHTerminalChannel::terminalEnvironment(const QStringList& applicationEnvironment) {
    // Used only if there is no LANG entry at all; an empty "LANG=" is passed on empty, and the
    // last of several wins.
    QString language = QStringLiteral("en_US.UTF-8");
    QStringList entries;
    for (const QString& entry : applicationEnvironment) {
        if (entry.startsWith(QStringLiteral("LANG=")))
            language = entry.mid(5);
        else if (!entry.startsWith(QStringLiteral("TERM=")) &&
                 !entry.startsWith(QStringLiteral("COLORTERM=")))
            entries << entry;
    }
    // The three names were held back above, so each occurs once in the result. HOME=/x, TERM=dumb
    // and LANG=de_DE.UTF-8 become HOME=/x, TERM=xterm-256color, LANG=de_DE.UTF-8 and
    // COLORTERM=truecolor.
    return entries << QStringLiteral("TERM=xterm-256color") << QStringLiteral("LANG=") + language
                   << QStringLiteral("COLORTERM=truecolor");
}

std::shared_ptr<SystemSSHTerminalChannel>
SystemSSHTerminalChannel::create(const QString& hostAlias, std::optional<int> port, int columns,
                                 int rows, bool suppressInitialFailureMessage, Launch launch) {
    // Filled in before launch is copied into the state, because processDidTerminate calls the same
    // function there.
    if (!launch.controlDirectory)
        launch.controlDirectory = &AppPaths::sshControlMasterDirectory;
    winsize size{windowDimension(rows), windowDimension(columns), 0, 0};
    int masterFd = -1;
    int slaveFd = -1;
    if (openpty(&masterFd, &slaveFd, nullptr, nullptr, &size) != 0)
        throw SSHError::other(QStringLiteral("Couldn't open a terminal device on this computer."));
    auto state = std::make_shared<State>();
    // Owned from here on, so the throws below release the descriptors without further code.
    state->master = std::make_unique<filesystem::UniqueFd>(masterFd);
    const filesystem::UniqueFd slave(slaveFd);
    // Close-on-exec keeps these descriptors out of the programs this application starts; the child
    // gets the slave by its path instead.
    setFlag(masterFd, F_SETFD, F_GETFD, FD_CLOEXEC);
    setFlag(slaveFd, F_SETFD, F_GETFD, FD_CLOEXEC);
    // Lets send notice a full terminal as EAGAIN and wait in poll, where closing can interrupt it.
    setFlag(masterFd, F_SETFL, F_GETFL, O_NONBLOCK);
    // Turns off local echo and line buffering before ssh starts, so early keystrokes are neither
    // printed back nor held until a newline. If the attributes can't be read, the terminal keeps
    // its defaults.
    termios attributes{};
    if (tcgetattr(slaveFd, &attributes) == 0) {
        attributes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
        tcsetattr(slaveFd, TCSANOW, &attributes);
    }
    std::array<char, 128> slavePath{};
    // The eventfd was made while State was constructed, so its failure is noticed here.
    if (ptsname_r(masterFd, slavePath.data(), slavePath.size()) != 0 || state->wake.get() < 0)
        throw SSHError::other(QStringLiteral("Couldn't open a terminal device on this computer."));
    std::array<int, 2> errorPipe{};
    if (pipe2(errorPipe.data(), O_CLOEXEC) != 0)
        throw SSHError::other(QStringLiteral("Couldn't open a terminal device on this computer."));
    state->standardError = std::make_unique<filesystem::UniqueFd>(errorPipe[0]);
    // The parent's copy goes away when create returns. If it stayed open, finishStandardError
    // would not reach end of file.
    const filesystem::UniqueFd errorWriteEnd(errorPipe[1]);
    setFlag(errorPipe[0], F_SETFL, F_GETFL, O_NONBLOCK);

    state->hostAlias = hostAlias;
    state->port = port;
    state->suppressInitialFailureMessage = suppressInitialFailureMessage;
    state->launch = launch;

    auto process = std::make_shared<SystemChildProcess>(
        launch.executable,
        launch.leadingArguments +
            terminalArguments(hostAlias, port, launch.controlDirectory(), launch.controlLane));
    process->setEnvironment(terminalEnvironment(QProcess::systemEnvironment()));
    // Standard error goes to the pipe and not to the terminal, which keeps ssh's own messages
    // apart from what the remote side prints.
    process->setStandardStreams({-1, -1, errorPipe[1], QString::fromLocal8Bit(slavePath.data())});
    auto channel = std::make_shared<SystemSSHTerminalChannel>(ConstructionKey(), state, process);
    // The channel owns the process and the process holds this callback, so a strong pointer here
    // would form a cycle and the channel would not be released.
    process->setTerminationCallback(
        [weakChannel = std::weak_ptr(channel), state](std::int32_t status) {
            processDidTerminate(weakChannel, state, status);
        });
    {
        // Set before the thread exists, so a shutDown that comes before the thread's first step
        // still waits for it.
        const std::lock_guard guard(state->lock);
        state->readerRunning = true;
    }
    try {
        process->launch();
    } catch (...) {
        // Nothing reads yet; the channel's release then closes the master.
        {
            const std::lock_guard guard(state->lock);
            state->readerRunning = false;
        }
        throw;
    }
    // The thread keeps the State alive for as long as it runs, but not the channel. Being
    // detached, it is waited for through readerRunning and idle instead of a join.
    std::thread(&SystemSSHTerminalChannel::readLoop, std::weak_ptr(channel), state).detach();
    return channel;
}

void SystemSSHTerminalChannel::readLoop(std::weak_ptr<SystemSSHTerminalChannel> channel,
                                        std::shared_ptr<State> state) {
    {
        const std::lock_guard guard(state->lock);
        // Lets shutDown recognise a call made from this thread, which must not wait for itself.
        state->readerThread = std::this_thread::get_id();
    }
    std::array<char, readBufferSize> buffer{};
    bool masterOpen = true;
    bool errorOpen = true;
    for (;;) {
        {
            // Checked before every use of the master, since a consumer resumed by the push below
            // may have closed the channel on this very thread.
            const std::lock_guard guard(state->lock);
            if (state->closed)
                break;
        }
        std::array<pollfd, 3> entries{};
        nfds_t count = 0;
        const nfds_t wakeEntry = count++;
        entries[wakeEntry] = {state->wake.get(), POLLIN, 0};
        // Index 3 lies past the array and stands for a source that has ended; the open flags are
        // tested before it could be used. With the master ended, the entries are wake at 0 and the
        // error pipe at 1.
        const nfds_t masterEntry = masterOpen ? count++ : 3;
        if (masterOpen)
            entries[masterEntry] = {state->master->get(), POLLIN, 0};
        const nfds_t errorEntry = errorOpen ? count++ : 3;
        if (errorOpen)
            entries[errorEntry] = {state->standardError->get(), POLLIN, 0};
        // Only the wake descriptor is left, so there is nothing more to read.
        if (count == 1)
            break;
        if (poll(entries.data(), count, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (entries[wakeEntry].revents != 0)
            break;
        // Handled before the master because the branches below jump back to the top. Testing for
        // any event, not just POLLIN, means a hang-up leads to a read that ends the source;
        // otherwise poll would return at once over and over.
        if (errorOpen && entries[errorEntry].revents != 0)
            errorOpen = state->collectStandardError();
        if (!masterOpen || entries[masterEntry].revents == 0)
            continue;
        const ssize_t read = ::read(state->master->get(), buffer.data(), buffer.size());
        if (read < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // The terminal side is gone, but the loop goes on for whatever ssh still writes to
        // standard error.
        if (read <= 0) {
            masterOpen = false;
            continue;
        }
        const QByteArray chunk(buffer.data(), read);
        const qint64 escapes = chunk.count('\x1b');
        {
            const std::lock_guard guard(state->lock);
            state->terminalBytesDelivered += read;
            state->terminalEscapeBytesDelivered += escapes;
        }
        state->stream->push(chunk);
        if (channel.expired())
            break;
    }
    {
        // The master is not touched after this, so a waiting shutDown may close it.
        const std::lock_guard guard(state->lock);
        state->readerRunning = false;
    }
    state->idle.notify_all();
}

void SystemSSHTerminalChannel::processDidTerminate(std::weak_ptr<SystemSSHTerminalChannel> channel,
                                                   std::shared_ptr<State> state,
                                                   std::int32_t status) {
    // The channel's destructor finishes the stream in this case.
    if (channel.expired())
        return;
    if (status == 0) {
        state->detachStandardError();
        state->stream->finish();
        return;
    }
    // ssh uses 255 for its own errors, so the shared connection is taken down and later terminals
    // do not attach to it.
    if (status == 255)
        SystemSSHConnection::tearDownControlMaster(state->hostAlias, state->port,
                                                   state->launch.controlDirectory(),
                                                   state->launch.controlLane);
    static DispatchSystemCommandScheduler scheduler;
    scheduler.schedule(failureReportDelaySeconds,
                       [channel, state, status] { finishAfterFailure(channel, state, status); });
}

void SystemSSHTerminalChannel::finishAfterFailure(std::weak_ptr<SystemSSHTerminalChannel> channel,
                                                  std::shared_ptr<State> state,
                                                  std::int32_t status) {
    if (channel.expired())
        return;
    // Done before taking the state's lock, as it may wait for the pipe to end.
    const QByteArray errorText = state->finishStandardError();
    bool showBanner = false;
    {
        const std::lock_guard guard(state->lock);
        // A user's own close is not reported as a failure.
        showBanner = !state->closed && !state->suppressInitialFailureMessage &&
                     (state->terminalBytesDelivered < fullScreenBytes ||
                      state->terminalEscapeBytesDelivered < fullScreenEscapes);
    }
    if (showBanner) {
        if (!errorText.isEmpty())
            state->stream->push(errorText);
        state->stream->push(
            SystemSSHConnection::connectionFailureMessage(state->hostAlias, status).toUtf8());
    }
    state->stream->finish();
}

QCoro::Task<void> SystemSSHTerminalChannel::send(QByteArray data) {
    if (data.isEmpty())
        co_return;
    // An empty send returned above, so it succeeds even on a closed channel.
    if (!m_state->beginOperation())
        throw SSHError::channelClosed();
    const int fd = m_state->master->get();
    qsizetype offset = 0;
    bool failed = false;
    // A write may take only part of the data: if 4000 of 10000 bytes go through, the next round
    // starts at offset 4000 with 6000 left. The calling thread blocks while the terminal is full.
    while (offset < data.size() && !failed) {
        const ssize_t written =
            write(fd, data.constData() + offset, static_cast<size_t>(data.size() - offset));
        if (written > 0) {
            offset += written;
        } else if (written < 0 && errno == EAGAIN) {
            // Wait for room, but give way at once when the channel is being closed.
            std::array<pollfd, 2> entries{{{fd, POLLOUT, 0}, {m_state->wake.get(), POLLIN, 0}}};
            if (poll(entries.data(), entries.size(), -1) > 0 && entries[1].revents != 0)
                failed = true;
        } else if (written == 0 || errno != EINTR) {
            failed = true;
        }
    }
    // Must come before the throw, or shutDown would wait for this send forever.
    m_state->endOperation();
    if (failed)
        throw SSHError::channelClosed();
}

std::shared_ptr<TerminalChunkStream> SystemSSHTerminalChannel::receive() {
    return m_state->stream;
}

QCoro::Task<void> SystemSSHTerminalChannel::resize(int columns, int rows) {
    // A resize after closing is ignored, unlike a send, which throws.
    if (!m_state->beginOperation())
        co_return;
    winsize size{windowDimension(rows), windowDimension(columns), 0, 0};
    ioctl(m_state->master->get(), TIOCSWINSZ, &size);
    m_state->endOperation();
}

QCoro::Task<void> SystemSSHTerminalChannel::close() {
    shutDown();
    co_return;
}

// Blocks until the reader and all operations have let go of the master. A second call returns at
// once, even while the first still waits.
void SystemSSHTerminalChannel::shutDown() {
    {
        std::unique_lock guard(m_state->lock);
        if (m_state->closed)
            return;
        m_state->closed = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t woken = write(m_state->wake.get(), &one, sizeof one);
        // The reader itself (a consumer resumed on its thread) cannot wait for itself; it
        // checks the closed flag before it touches the master again.
        const bool onReader = m_state->readerThread == std::this_thread::get_id();
        // The wait gives up the lock, which endOperation and the reader's exit need to make
        // progress.
        m_state->idle.wait(guard, [&] {
            return (onReader || !m_state->readerRunning) && m_state->operationsInFlight == 0;
        });
        m_state->master.reset();
    }
    // Runs after the lock is released, so code that is resumed by the finished stream can call the
    // channel again without deadlock.
    m_process->signal(SIGTERM);
    m_state->stream->finish();
}

} // namespace pelicarte
