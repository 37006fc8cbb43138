/*
 * Supplies UTC time, so time differences ignore zone and daylight changes, and one-shot timers
 * that Qt cancels with their context object.
 */
#include "DictationKit/cloud/StreamClock.h"

#include <QTimer>

namespace dictation {

QDateTime SystemStreamClock::now() const {
    return QDateTime::currentDateTimeUtc();
}

void SystemStreamClock::after(std::chrono::milliseconds delay, QObject* context,
                              std::function<void()> work) {
    QTimer::singleShot(delay, Qt::PreciseTimer, context, std::move(work));
}

} // namespace dictation
