#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/model/SessionWindowKey.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <chrono>
#include <functional>

namespace pelicarte {

class AppModel;
class DiagnosticLog;
class WindowEventBus;

// What a waiting card takes from the window it sits in.
struct WaitingCardEnvironment {
    using Sleeper = std::function<QCoro::Task<void>(std::chrono::milliseconds, CancellationToken)>;

    AppModel* model = nullptr;
    // The window's own bus: "Open" asks only this window to show the session.
    WindowEventBus* windowEvents = nullptr;
    // Opens (or brings forward) the session window of a key.
    std::function<void(const SessionWindowKey&)> openWindow;
    // How outcome labels wait before clearing, cut short when the card goes; absent: the event
    // loop's timer.
    Sleeper sleep;
    // Absent: the system clock.
    std::function<QDateTime()> clock;
    // Where failures that show nothing on the card are written; absent: the shared log.
    DiagnosticLog* log = nullptr;
    // The response area fades and slides in; tests turn it off.
    bool animated = true;
};

} // namespace pelicarte
