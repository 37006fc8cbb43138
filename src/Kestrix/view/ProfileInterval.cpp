#include "Kestrix/view/ProfileInterval.h"

#include "Kestrix/view/MetalTerminalRenderer.h"

#include <cstdio>

namespace kestrix {

ProfileInterval::ProfileInterval(const char* name) : name_(name) {
    if (MetalTerminalRenderer::profileEnabled()) {
        timer_.start();
    }
}

ProfileInterval::~ProfileInterval() {
    if (timer_.isValid()) {
        std::printf("[Kestrix profile] %s %.3f ms\n", name_,
                    static_cast<double>(timer_.nsecsElapsed()) / 1e6);
        std::fflush(stdout);
    }
}

} // namespace kestrix
