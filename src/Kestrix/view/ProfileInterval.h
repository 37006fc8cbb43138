#pragma once

#include <QElapsedTimer>

namespace kestrix {

// A named interval of the frame loop: when profiling is on, one timed trace line on standard output
// as the interval ends ("[Kestrix profile] Metal.Draw 0.412 ms").
class ProfileInterval {
public:
    explicit ProfileInterval(const char* name);
    ~ProfileInterval();
    ProfileInterval(const ProfileInterval&) = delete;
    ProfileInterval& operator=(const ProfileInterval&) = delete;

private:
    const char* name_;
    QElapsedTimer timer_;
};

} // namespace kestrix
