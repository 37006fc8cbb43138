#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace pelicarte::testing {

// Runs the event loop until the condition holds or the time is up; whether it held. The loop
// sleeps until an event comes, or a short tick for what changes outside it (another thread or
// process), so waiting costs next to no CPU. A condition that is slow to check (one that runs
// a program over SSH) takes at most a fifth of the wait, events running in between.
template <typename Condition> bool waitUntil(Condition condition, int milliseconds = 10000) {
    const QDeadlineTimer deadline(milliseconds);
    QTimer tick;
    tick.start(5);
    for (;;) {
        const bool late = deadline.hasExpired();
        QElapsedTimer checking;
        checking.start();
        if (condition())
            return true;
        if (late)
            return false;
        const QDeadlineTimer nextCheck(checking.elapsed() * 4);
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            // What that brought may bring more (a reply read, then its handler's work): the
            // condition is looked at once the queue is empty.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // As a running event loop would: objects let go with deleteLater() go now.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } while (!nextCheck.hasExpired() && !deadline.hasExpired());
    }
}

// Runs the event loop for the given time of real time, sleeping while no event comes: with no
// condition to look at it needs no tick, so the loop wakes only for events and its end.
inline void runEventsFor(int milliseconds) {
    const QDeadlineTimer deadline(milliseconds, Qt::PreciseTimer);
    QTimer end;
    end.setTimerType(Qt::PreciseTimer);
    end.setSingleShot(true);
    while (!deadline.hasExpired()) {
        end.start(int(std::max<qint64>(1, deadline.remainingTime())));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace pelicarte::testing
