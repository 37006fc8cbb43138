#pragma once

#include "Kestrix/view/GlFunctions.h"

#include <functional>
#include <vector>

namespace kestrix {

// The completion of one submitted frame: a fence sync inserted after the frame's commands, polled
// without waiting. When the GPU has passed it the registered handlers run once, in order.
class FrameFence {
public:
    explicit FrameFence(GlFunctions* gl);
    ~FrameFence();
    FrameFence(const FrameFence&) = delete;
    FrameFence& operator=(const FrameFence&) = delete;

    void addCompletionHandler(std::function<void()> handler);
    // Inserts the fence into the command stream; call after the frame's last command.
    void commit();
    // True once the GPU has passed the fence (the handlers have run then). Never blocks.
    bool poll();

private:
    GlFunctions* gl_;
    GLsync sync_ = nullptr;
    bool completed_ = false;
    std::vector<std::function<void()>> handlers_;
};

} // namespace kestrix
