#pragma once

#include <QPointF>

#include <cstdint>

namespace kestrix {

// Counts clicks of a run (1 single, 2 double, 3 and more triple...): a press counts on from the
// last one when it comes within the double-click interval and near it, otherwise starts at 1.
class ClickCounter {
public:
    ClickCounter(int intervalMs, qreal maxDistance)
        : intervalMs_(intervalMs), maxDistance_(maxDistance) {}

    // A press at `position` at `timestampMs`; returns its click count.
    int press(QPointF position, uint64_t timestampMs);

private:
    int intervalMs_;
    qreal maxDistance_;
    int count_ = 0;
    QPointF lastPosition_;
    uint64_t lastTimestamp_ = 0;
};

} // namespace kestrix
