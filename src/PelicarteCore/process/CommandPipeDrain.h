#pragma once

#include <QByteArray>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pelicarte {

// Reads a child's standard output and standard error as they become readable, so a chatty child
// never blocks on a full pipe, and collects the rest once the child has exited. Reading happens
// on a thread of its own that holds the drain only weakly.
class CommandPipeDrain : public std::enable_shared_from_this<CommandPipeDrain> {
public:
    enum class Stream { standardOutput, standardError };
    struct Output {
        QByteArray standardOutput;
        QByteArray standardError;
        bool operator==(const Output&) const = default;
    };
    using Hook = std::function<void()>;

    // Takes ownership of the two read ends. The hook runs after every non-empty read, before
    // its bytes are appended.
    CommandPipeDrain(int standardOutputFd, int standardErrorFd, Hook afterReadBeforeAppend = {});
    ~CommandPipeDrain();
    CommandPipeDrain(const CommandPipeDrain&) = delete;
    CommandPipeDrain& operator=(const CommandPipeDrain&) = delete;

    void installReadabilityHandlers();
    // Reads what is available now; at end of file stops watching that stream only.
    void drainReadableOutput(Stream stream);
    // Stops watching, reads both pipes to end of file, for at most patience and never past the
    // output limit, and keeps the result: later calls return the same output. Call it only once
    // the child has exited. Standard error keeps its first 64 KiB, here and while watching. Output
    // found past the limit here calls the limit's onExceeded too.
    Output reap(std::chrono::milliseconds patience);
    // Stops watching without reading; after it nothing more is appended.
    void detachHandlers();
    // Once the standard output holds more than limit bytes (bytes as read, whatever they
    // encode), stops reading it and calls onExceeded once, outside the drain's lock. Set it before
    // the child starts; without it the limit is defaultStandardOutputLimit.
    void limitStandardOutput(qsizetype limit, Hook onExceeded);
    static constexpr qsizetype defaultStandardOutputLimit = 64 * 1024 * 1024;

private:
    struct Watch;
    static void watchReadability(std::weak_ptr<CommandPipeDrain> drain,
                                 std::shared_ptr<Watch> watch);
    void stopWatchingLocked();
    void drainReadableOutputLocked(Stream stream);

    const std::shared_ptr<Watch> m_watch;
    const Hook m_afterReadBeforeAppend;
    std::mutex m_lock;
    QByteArray m_standardOutput;
    QByteArray m_standardError;
    std::optional<Output> m_finalizedOutput;
    bool m_handlersDetached = false;
    qsizetype m_standardOutputLimit = defaultStandardOutputLimit;
    Hook m_onLimitExceeded;
};

} // namespace pelicarte
