/*
 * Gives each derived test its own OpenGL context, current before the test body runs, so that GL
 * calls can go straight through gl. A failed assertion in SetUp skips the body.
 */
#pragma once

#include "Kestrix/view/GlFunctions.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <gtest/gtest.h>

#include <memory>

namespace kestrix::test {

// A current OpenGL 3.3 core context on an offscreen surface of the test's X server.
class GlTestContext : public ::testing::Test {
protected:
    void SetUp() override {
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        context_ = std::make_unique<QOpenGLContext>();
        context_->setFormat(format);
        ASSERT_TRUE(context_->create());
        surface_ = std::make_unique<QOffscreenSurface>();
        // Uses the format the context really got, which may differ from the one requested.
        surface_->setFormat(context_->format());
        surface_->create();
        ASSERT_TRUE(context_->makeCurrent(surface_.get()));
        gl = currentGlFunctions();
        ASSERT_NE(gl, nullptr);
    }
    void TearDown() override {
        if (context_) {
            context_->doneCurrent();
        }
    }

    GlFunctions* gl = nullptr;

private:
    std::unique_ptr<QOpenGLContext> context_;
    // Destroyed before the context, being declared after it; TearDown has released it by then.
    std::unique_ptr<QOffscreenSurface> surface_;
};

} // namespace kestrix::test
