/*
 * Turns a stream of timestamped presses into click counts, judging a press only against the one
 * before it.
 */
#include "Kestrix/view/ClickCounter.h"

#include <QLineF>

namespace kestrix {

int ClickCounter::press(QPointF position, uint64_t timestampMs) {
    // The order test comes first because the unsigned difference would wrap for an earlier
    // timestamp.
    const bool continues = count_ > 0 && timestampMs >= lastTimestamp_ &&
                           timestampMs - lastTimestamp_ <= uint64_t(intervalMs_) &&
                           QLineF(position, lastPosition_).length() <= maxDistance_;
    count_ = continues ? count_ + 1 : 1;
    lastPosition_ = position;
    lastTimestamp_ = timestampMs;
    return count_;
}

} // namespace kestrix
