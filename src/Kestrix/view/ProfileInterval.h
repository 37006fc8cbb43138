#pragma once

#include "Kestrix/buffer/LogSink.h"

#include <QElapsedTimer>

namespace kestrix {

// A named interval of the frame loop: when profiling is on, one timed trace line through the
// terminal's log sink (standard output without a terminal) as the interval ends
// ("[Kestrix profile] Metal.Draw 0.412 ms").
class ProfileInterval {
public:
    ProfileInterval(const char* name, const LogSink* sink);
    ~ProfileInterval();
    ProfileInterval(const ProfileInterval&) = delete;
    ProfileInterval& operator=(const ProfileInterval&) = delete;

private:
    const char* name_;
    const LogSink* sink_;
    QElapsedTimer timer_;
};

} // namespace kestrix
