/*
 * A detached thread polls both read ends and a wake descriptor, and hands each readable stream to
 * the drain, which appends the bytes under its lock. Reaping first turns that thread away, then
 * reads the rest on the caller's thread and freezes the result. The limit callback is picked under
 * the lock but called after its release, so it may call the drain again. The flags that say which
 * streams are watched live in a state that the thread and the drain share.
 */
#include "PelicarteCore/process/CommandPipeDrain.h"

#include "PelicarteCore/persistence/FileSystem.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

namespace pelicarte {

namespace {

constexpr std::size_t readChunkSize = 65536;

std::size_t indexOf(CommandPipeDrain::Stream stream) {
    return stream == CommandPipeDrain::Stream::standardOutput ? 0 : 1;
}

// Standard error only explains a failure; what a child prints past this is dropped.
constexpr qsizetype standardErrorKept = 64 * 1024;

using Clock = std::chrono::steady_clock;

// False once the deadline passed without the descriptor becoming readable.
bool waitReadable(int fd, Clock::time_point deadline) {
    for (;;) {
        // Rounded up, so 0.4 ms left still waits 1 ms instead of counting as expired.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry{fd, POLLIN, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left.count()));
        // A hang-up or an error counts as readable too; the read that follows tells which it was.
        if (ready > 0)
            return true;
        // After an interruption the loop works out the time left anew, so repeated signals do not
        // extend the wait.
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

void appendWithin(QByteArray& into, const char* bytes, ssize_t count, qsizetype cap) {
    // With a cap of 65536 and 65000 bytes held, 1000 new bytes add only 536. A buffer already at
    // or over the cap takes none.
    into.append(bytes, std::clamp<qsizetype>(cap - into.size(), 0, count));
}

// Reads until end of file, the deadline, or cap bytes kept, whichever comes first: a control
// master may hold the write end long after the child it served has gone.
void readToEnd(int fd, QByteArray& into, qsizetype cap, Clock::time_point deadline) {
    std::array<char, readChunkSize> buffer{};
    while (into.size() < cap) {
        const ssize_t count = read(fd, buffer.data(), buffer.size());
        if (count > 0) {
            appendWithin(into, buffer.data(), count, cap);
        } else if (count == 0) {
            return;
        } else if (errno == EAGAIN) {
            if (!waitReadable(fd, deadline))
                return;
        } else if (errno != EINTR) {
            return;
        }
    }
}

} // namespace

// What the reading thread shares with the drain: the read ends, which of them are watched, and
// a descriptor that wakes the thread when that changes. It outlives the drain while the thread
// runs, so the thread never polls a closed descriptor.
struct CommandPipeDrain::Watch {
    Watch(int standardOutputFd, int standardErrorFd)
        : pipes{std::make_unique<filesystem::UniqueFd>(standardOutputFd),
                std::make_unique<filesystem::UniqueFd>(standardErrorFd)},
          wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    void stop(std::size_t index) {
        // Cleared before the wake-up is written, so the thread finds the new value when it wakes
        // and rebuilds its poll list.
        watched[index] = false;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(wake.get(), &one, sizeof one);
    }

    std::array<std::unique_ptr<filesystem::UniqueFd>, 2> pipes;
    filesystem::UniqueFd wake;
    std::array<std::atomic<bool>, 2> watched{false, false};
};

CommandPipeDrain::CommandPipeDrain(int standardOutputFd, int standardErrorFd,
                                   Hook afterReadBeforeAppend)
    : m_watch(std::make_shared<Watch>(standardOutputFd, standardErrorFd)),
      m_afterReadBeforeAppend(std::move(afterReadBeforeAppend)) {
    if (m_watch->wake.get() < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

// Does not join the thread: the last reference may be the one that thread holds during a drain,
// and then this runs on the thread itself.
CommandPipeDrain::~CommandPipeDrain() {
    m_watch->stop(0);
    m_watch->stop(1);
}

void CommandPipeDrain::installReadabilityHandlers() {
    // Set before the thread starts, which would otherwise find nothing to watch and return at
    // once.
    m_watch->watched[0] = true;
    m_watch->watched[1] = true;
    // The drain must be owned by a shared_ptr. Without one the weak reference is empty and the
    // thread quits at the first readable stream.
    std::thread(&CommandPipeDrain::watchReadability, weak_from_this(), m_watch).detach();
}

void CommandPipeDrain::watchReadability(std::weak_ptr<CommandPipeDrain> drain,
                                        std::shared_ptr<Watch> watch) {
    for (;;) {
        std::array<pollfd, 3> entries{};
        std::array<std::size_t, 2> streamOfEntry{};
        nfds_t count = 0;
        for (std::size_t index = 0; index < 2; ++index) {
            if (watch->watched[index]) {
                // Only watched streams get an entry, so positions shift: with standard output
                // stopped, entry 0 is standard error and entry 1 the wake descriptor.
                streamOfEntry[count] = index;
                entries[count++] = {watch->pipes[index]->get(), POLLIN, 0};
            }
        }
        if (count == 0)
            return;
        entries[count] = {watch->wake.get(), POLLIN, 0};
        if (poll(entries.data(), count + 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Reading resets the event counter; left unread, it would make each later poll return
        // immediately.
        if (entries[count].revents != 0) {
            std::uint64_t counter = 0;
            [[maybe_unused]] const ssize_t drained =
                read(watch->wake.get(), &counter, sizeof counter);
        }
        for (nfds_t entry = 0; entry < count; ++entry) {
            if (entries[entry].revents == 0)
                continue;
            // The strong reference lasts for one drain call, so a thread asleep in poll does not
            // keep the drain alive.
            const std::shared_ptr<CommandPipeDrain> owner = drain.lock();
            if (!owner)
                return;
            owner->drainReadableOutput(streamOfEntry[entry] == 0 ? Stream::standardOutput
                                                                 : Stream::standardError);
        }
    }
}

void CommandPipeDrain::limitStandardOutput(qsizetype limit, Hook onExceeded) {
    const std::lock_guard guard(m_lock);
    m_standardOutputLimit = limit;
    m_onLimitExceeded = std::move(onExceeded);
}

void CommandPipeDrain::drainReadableOutput(Stream stream) {
    Hook exceeded;
    {
        const std::lock_guard guard(m_lock);
        drainReadableOutputLocked(stream);
        // The check follows the append, so a single read can take the kept output up to 65536
        // bytes past the limit.
        if (m_standardOutput.size() > m_standardOutputLimit) {
            m_watch->stop(0);
            // Emptied as it is taken, so a later drain or reap cannot call it a second time.
            exceeded = std::exchange(m_onLimitExceeded, nullptr);
        }
    }
    if (exceeded)
        exceeded();
}

void CommandPipeDrain::drainReadableOutputLocked(Stream stream) {
    // A thread that had already left poll can still arrive here after a reap or detach. Turning it
    // away keeps the finished output unchanged.
    if (m_finalizedOutput || m_handlersDetached)
        return;
    const std::size_t index = indexOf(stream);
    std::array<char, readChunkSize> buffer{};
    ssize_t count = 0;
    do {
        count = read(m_watch->pipes[index]->get(), buffer.data(), buffer.size());
    } while (count < 0 && errno == EINTR);
    if (count > 0) {
        // Runs with m_lock held, so the hook must not call a method of the drain that locks it.
        if (m_afterReadBeforeAppend)
            m_afterReadBeforeAppend();
        if (index == 0)
            m_standardOutput.append(buffer.data(), count);
        else
            appendWithin(m_standardError, buffer.data(), count, standardErrorKept);
    } else if (count == 0 || errno != EAGAIN) {
        m_watch->stop(index);
    }
}

CommandPipeDrain::Output CommandPipeDrain::reap(std::chrono::milliseconds patience) {
    Hook exceeded;
    Output output;
    {
        const std::lock_guard guard(m_lock);
        // A second caller waits on the lock until the first has finished, then gets the stored
        // output.
        if (m_finalizedOutput)
            return *m_finalizedOutput;
        stopWatchingLocked();
        // Both pipes share one deadline: if standard output uses up the patience, standard error
        // yields only what is already in its pipe.
        const Clock::time_point deadline = Clock::now() + patience;
        // One byte past the limit is enough to tell the output went over it.
        readToEnd(m_watch->pipes[0]->get(), m_standardOutput, m_standardOutputLimit + 1, deadline);
        readToEnd(m_watch->pipes[1]->get(), m_standardError, standardErrorKept, deadline);
        m_finalizedOutput = Output{m_standardOutput, m_standardError};
        if (m_standardOutput.size() > m_standardOutputLimit)
            exceeded = std::exchange(m_onLimitExceeded, nullptr);
        output = *m_finalizedOutput;
    }
    if (exceeded)
        exceeded();
    return output;
}

void CommandPipeDrain::detachHandlers() {
    const std::lock_guard guard(m_lock);
    stopWatchingLocked();
}

// The caller must hold m_lock. Repeated calls do nothing, so reaping after a detach works.
void CommandPipeDrain::stopWatchingLocked() {
    if (m_handlersDetached)
        return;
    m_handlersDetached = true;
    m_watch->stop(0);
    m_watch->stop(1);
}

} // namespace pelicarte
