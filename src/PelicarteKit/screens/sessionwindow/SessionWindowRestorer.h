#pragma once

#include "PelicarteKit/screens/sessionwindow/SessionWindowOpening.h"

#include "PelicarteCore/model/SessionWindowKey.h"
#include "PelicarteCore/persistence/OpenSessionWindow.h"

#include <QList>
#include <QObject>

#include <chrono>
#include <functional>

namespace pelicarte {

class DelayedActionScheduling;
class SessionDiscovery;
class SessionWindowsAsking;
class SessionWindowsReading;

// Reopens, once per launch, the session windows that were open at the last quit, as soon as the
// model can tell which of them still have a live session (at the latest 120 s after the start),
// the one that was in front last; then raises the main window if that was in front.
class SessionWindowRestorer : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::milliseconds()>;

    static constexpr std::chrono::milliseconds longestWait{120'000};
    static constexpr std::chrono::milliseconds firstPause{250};
    static constexpr std::chrono::milliseconds pauseGrowth{250};
    static constexpr std::chrono::milliseconds longestPause{1000};

    struct Options {
        // The event loop's timers and the monotonic clock when none.
        DelayedActionScheduling* timers = nullptr;
        Clock now{};
    };

    // The discovery tells which servers' sidecars have been swept, which the restore waits for.
    SessionWindowRestorer(const SessionWindowsReading& windows, SessionWindowsAsking& asking,
                          const SessionDiscovery& discovery, SessionWindowOpening& opening,
                          Options options, QObject* parent);

    // Starts the wait; ends without opening anything when this object goes first.
    void restoreWhenReady();
    bool isWaiting() const { return m_waiting; }

private:
    void ask(std::chrono::milliseconds pause);
    void openAll(const QList<OpenSessionWindow>& windows);

    const SessionWindowsReading& m_windows;
    SessionWindowsAsking& m_asking;
    const SessionDiscovery& m_discovery;
    SessionWindowOpening& m_opening;
    DelayedActionScheduling& m_timers;
    const Clock m_now;
    std::chrono::milliseconds m_deadline{0};
    bool m_waiting = false;
};

} // namespace pelicarte
