#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

namespace pelicarte::testing {

// Runs the event loop until the condition holds, for up to ten seconds; whether it held.
template <typename Condition> bool waitUntil(Condition condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

} // namespace pelicarte::testing
