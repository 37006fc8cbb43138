#include "PelicarteCore/ssh/SystemCommandShellLink.h"

#include "PelicarteCore/channel/TerminalChunkStream.h"
#include "PelicarteCore/concurrency/CrossThreadResult.h"
#include "PelicarteCore/persistence/FileSystem.h"
#include "PelicarteCore/process/SystemChildProcess.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/ssh/SSHError.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>

namespace pelicarte {

namespace {

constexpr std::size_t shellReadBytes = 65536;
// ssh's own words are short; more is not kept.
constexpr qsizetype keptSshErrorBytes = 65536;

using HeldFd = std::unique_ptr<filesystem::UniqueFd>;

HeldFd heldFd(int fd) {
    return std::make_unique<filesystem::UniqueFd>(fd);
}

// Both ends close on exec; the parent's end does not block.
std::array<HeldFd, 2> shellPipe(int parentEnd) {
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    fcntl(ends[parentEnd], F_SETFL, fcntl(ends[parentEnd], F_GETFL) | O_NONBLOCK);
    return {heldFd(ends[0]), heldFd(ends[1])};
}

} // namespace

// What the callers, the pump thread and the child share. Only the pump touches the pipes.
struct SystemCommandShellLink::State {
    std::shared_ptr<SystemChildProcess> child;
    HeldFd input;
    HeldFd output;
    HeldFd error;
    filesystem::UniqueFd wake{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    TerminalChunkStream stream;
    QByteArray refusal;
    std::function<void()> onSshFailed;

    std::mutex lock;
    bool ended = false;
    bool outputEnded = false;
    // The child closed its input: it is on its way out and will say why.
    bool inputBroken = false;
    QByteArray pending;
    std::shared_ptr<CrossThreadResult<bool>> written;
    QByteArray errorText;
    bool refused = false;

    void rouse() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t count = ::write(wake.get(), &one, sizeof one);
    }
    // Delivers the write under way, if any, outside the lock.
    void settleWrite(bool done) {
        std::shared_ptr<CrossThreadResult<bool>> settled;
        {
            const std::lock_guard guard(lock);
            pending.clear();
            settled = std::exchange(written, nullptr);
        }
        if (settled)
            settled->deliverValue(done);
    }
    // Writes what it can of the pending bytes; false once the pipe is broken. The pump blocks
    // SIGPIPE, and takes the one a broken pipe leaves pending.
    bool writePending() {
        const std::lock_guard guard(lock);
        while (!pending.isEmpty()) {
            const ssize_t count =
                ::write(input->get(), pending.constData(), static_cast<size_t>(pending.size()));
            if (count > 0) {
                pending.remove(0, count);
                continue;
            }
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && errno == EAGAIN)
                return true;
            if (count < 0 && errno == EPIPE) {
                inputBroken = true;
                sigset_t broken;
                sigemptyset(&broken);
                sigaddset(&broken, SIGPIPE);
                const timespec now{0, 0};
                sigtimedwait(&broken, nullptr, &now);
            }
            return false;
        }
        return true;
    }
    bool allWritten() {
        const std::lock_guard guard(lock);
        return pending.isEmpty();
    }
    // Appends what ssh's standard error has now; false when nothing came (its end, or nothing
    // yet), and errorOpen false at its end.
    bool readError(bool& errorOpen) {
        std::array<char, 4096> buffer{};
        const ssize_t count = ::read(error->get(), buffer.data(), buffer.size());
        if (count <= 0) {
            errorOpen = count < 0 && (errno == EAGAIN || errno == EINTR);
            return false;
        }
        const std::lock_guard guard(lock);
        if (errorText.size() < keptSshErrorBytes)
            errorText.append(buffer.data(), count);
        if (!refused && !refusal.isEmpty() && errorText.contains(refusal)) {
            refused = true;
            child->signal(SIGTERM);
        }
        return true;
    }
    // Why the child ended on its own, once it has, with the rest of what it printed.
    std::exception_ptr failure() {
        child->waitForExit();
        bool errorOpen = true;
        while (readError(errorOpen))
            ;
        const int status = child->terminationStatus().value_or(0);
        const std::lock_guard guard(lock);
        if (refused)
            return std::make_exception_ptr(
                SSHConnection::channelRefused(QString::fromUtf8(refusal)));
        if (status == 0)
            return nullptr;
        if (status == 255 && onSshFailed)
            onSshFailed();
        return std::make_exception_ptr(
            SSHError::remoteCommandFailed(status, QString::fromUtf8(errorText)));
    }
    // Whether the link was ended while the child still ran.
    bool cutShort() {
        const std::lock_guard guard(lock);
        return ended && !outputEnded && !inputBroken;
    }
    // A link ended after the child closed its input still reads to the output's end, so that
    // the reason the child gave reaches the reader.
    bool pumpDone() {
        const std::lock_guard guard(lock);
        return ended && !inputBroken;
    }
};

std::shared_ptr<CommandShellLink> SystemCommandShellLink::open(const QString& hostAlias,
                                                               Launch launch) {
    auto state = std::make_shared<State>();
    try {
        std::array<HeldFd, 2> input = shellPipe(1);
        std::array<HeldFd, 2> output = shellPipe(0);
        std::array<HeldFd, 2> error = shellPipe(0);
        if (state->wake.get() < 0)
            throw std::system_error(errno, std::generic_category(), "eventfd");
        state->child = std::make_shared<SystemChildProcess>(launch.executable, launch.arguments);
        state->child->setStandardStreams(
            {input[0]->get(), output[1]->get(), error[1]->get(), std::nullopt});
        state->child->launch();
        state->input = std::move(input[1]);
        state->output = std::move(output[0]);
        state->error = std::move(error[0]);
    } catch (const std::exception& failure) {
        throw SSHError::unreachable(hostAlias, 0, QString::fromLocal8Bit(failure.what()));
    }
    state->refusal = std::move(launch.refusal);
    state->onSshFailed = std::move(launch.onSshFailed);
    std::thread([state] {
        pump(state);
        // An ssh ended by the link says nothing: it fails with 255 when it is signalled.
        state->stream.finish(state->cutShort() ? nullptr : state->failure());
    }).detach();
    return std::make_shared<SystemCommandShellLink>(std::move(state));
}

SystemCommandShellLink::SystemCommandShellLink(std::shared_ptr<State> state)
    : m_state(std::move(state)) {}

SystemCommandShellLink::~SystemCommandShellLink() {
    end();
}

// Moves the bytes until the shell's output ends or the link is ended; then closes the shell's
// input, which ends a shell still running.
void SystemCommandShellLink::pump(std::shared_ptr<State> state) {
    sigset_t broken;
    sigemptyset(&broken);
    sigaddset(&broken, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &broken, nullptr);
    std::array<char, shellReadBytes> buffer{};
    bool errorOpen = true;
    for (;;) {
        if (state->pumpDone())
            break;
        bool writing = false;
        {
            const std::lock_guard guard(state->lock);
            writing = !state->pending.isEmpty();
        }
        std::array<pollfd, 4> entries{{{state->wake.get(), POLLIN, 0},
                                       {state->output->get(), POLLIN, 0},
                                       {errorOpen ? state->error->get() : -1, POLLIN, 0},
                                       {writing ? state->input->get() : -1, POLLOUT, 0}}};
        if (poll(entries.data(), entries.size(), -1) < 0 && errno != EINTR)
            break;
        if (entries[0].revents != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(state->wake.get(), &count, sizeof count);
        }
        if (entries[2].revents != 0)
            state->readError(errorOpen);
        if (entries[3].revents != 0) {
            const bool unbroken = state->writePending();
            if (!unbroken || state->allWritten())
                state->settleWrite(unbroken);
        }
        if (entries[1].revents == 0)
            continue;
        const ssize_t count = ::read(state->output->get(), buffer.data(), buffer.size());
        if (count > 0) {
            state->stream.push(QByteArray(buffer.data(), count));
        } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
            const std::lock_guard guard(state->lock);
            state->outputEnded = true;
            break;
        }
    }
    state->settleWrite(false);
    const std::lock_guard guard(state->lock);
    state->input.reset();
}

QCoro::Task<bool> SystemCommandShellLink::write(QByteArray bytes) {
    const auto written = std::make_shared<CrossThreadResult<bool>>();
    {
        const std::lock_guard guard(m_state->lock);
        if (m_state->ended || m_state->outputEnded || m_state->written)
            co_return false;
        m_state->pending = std::move(bytes);
        m_state->written = written;
    }
    m_state->rouse();
    co_return co_await written->value();
}

// Each read of the pipe crosses as it came: the pump's reads are already whole pipe buffers.
QCoro::Task<CommandShellLink::Read> SystemCommandShellLink::read(QByteArray /*replyEnd*/) {
    auto next = m_state->stream.next();
    std::optional<QByteArray> bytes = co_await std::move(next);
    if (!bytes)
        co_return Read{{}, true};
    co_return Read{std::move(*bytes), false};
}

// The shell's own end and its group's come with the end of its input, which the pump gives it
// at once; the signal ends an ssh that waits on a link gone quiet.
// A child whose output has ended already is left to say why it ended, and so is one that closed
// its input (the signal only bounds how long it takes).
void SystemCommandShellLink::end() {
    bool running = false;
    bool leaving = false;
    {
        const std::lock_guard guard(m_state->lock);
        if (std::exchange(m_state->ended, true))
            return;
        running = !m_state->outputEnded;
        leaving = m_state->inputBroken;
    }
    m_state->rouse();
    if (!running)
        return;
    m_state->child->signal(SIGTERM);
    if (!leaving)
        m_state->stream.finish();
}

} // namespace pelicarte
