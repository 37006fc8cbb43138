/*
 * Callers register handlers, commit after the frame's commands, then poll until it returns true.
 */
#include "Kestrix/view/FrameFence.h"

#include <QOpenGLContext>

namespace kestrix {

FrameFence::FrameFence(GlFunctions* gl) : gl_(gl) {}

FrameFence::~FrameFence() {
    if (sync_ != nullptr && QOpenGLContext::currentContext() != nullptr) {
        gl_->glDeleteSync(sync_);
    }
}

void FrameFence::addCompletionHandler(std::function<void()> handler) {
    handlers_.push_back(std::move(handler));
}

void FrameFence::commit() {
    sync_ = gl_->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Without a flush the fence could stay in the client's queue and polling might never see it
    // signalled.
    gl_->glFlush();
}

bool FrameFence::poll() {
    if (completed_) {
        return true;
    }
    // With no sync object the frame counts as complete, so the handlers are not held back.
    if (sync_ != nullptr) {
        GLint status = GL_UNSIGNALED;
        gl_->glGetSynciv(sync_, GL_SYNC_STATUS, 1, nullptr, &status);
        if (status != GL_SIGNALED) {
            return false;
        }
    }
    // Set before the handlers run, so that a handler calling poll again does not start them a
    // second time.
    completed_ = true;
    for (auto& handler : handlers_) {
        handler();
    }
    handlers_.clear();
    return true;
}

} // namespace kestrix
