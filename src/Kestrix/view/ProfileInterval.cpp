/*
 * Times its own lifetime, from constructor to destructor, and logs it in milliseconds; the name
 * and sink are kept as pointers and must outlive it.
 */
#include "Kestrix/view/ProfileInterval.h"

#include "Kestrix/view/GpuTerminalRenderer.h"

#include <cstdio>

namespace kestrix {

ProfileInterval::ProfileInterval(const char* name, const LogSink* sink) : name_(name), sink_(sink) {
    if (GpuTerminalRenderer::profileEnabled()) {
        timer_.start();
    }
}

ProfileInterval::~ProfileInterval() {
    // The timer is valid only if profiling was on at construction.
    if (timer_.isValid()) {
        char line[128];
        std::snprintf(line, sizeof line, "[Kestrix profile] %s %.3f ms", name_,
                      static_cast<double>(timer_.nsecsElapsed()) / 1e6);
        (sink_ ? *sink_ : writeLogLineToStandardOutput)(line);
    }
}

} // namespace kestrix
