#pragma once

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>

namespace dictation {

// The time and the delayed work of a cloud stream, so that tests can run its watchdog and
// reconnect schedule without waiting.
class StreamClock {
public:
    virtual ~StreamClock() = default;
    virtual QDateTime now() const = 0;
    // Runs work on context's thread after the delay, unless context is gone by then.
    virtual void after(std::chrono::milliseconds delay, QObject* context,
                       std::function<void()> work) = 0;
};

// The system clock and Qt's precise timers.
class SystemStreamClock : public StreamClock {
public:
    QDateTime now() const override;
    void after(std::chrono::milliseconds delay, QObject* context,
               std::function<void()> work) override;
};

} // namespace dictation
