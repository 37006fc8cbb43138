#pragma once

#include "Kestrix/view/GpuTerminalRenderer.h"
#include "Kestrix/view/GpuView.h"
#include "ViewFixture.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>

namespace kestrix::testing {

inline GpuView* gpuViewOf(TerminalView& view) {
    return qobject_cast<GpuView*>(view.gpuView());
}

// Waits until the GPU view drew and its frame left the GPU, then grabs it.
inline QImage gpuFrame(TerminalView& view) {
    QApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.pendingDisplay(); }, 10000));
    GpuView* gpu = gpuViewOf(view);
    EXPECT_NE(gpu, nullptr);
    // A blinking cursor may be in its dark phase on a slow machine: grab it lit. Lit before and
    // after a grab shorter than one phase of the blink (700 ms), it was lit throughout.
    constexpr qint64 blinkPhaseMs = 700;
    for (int attempt = 1;; ++attempt) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return gpu->renderer()->cursorBlinkOn(); }, 10000));
        QElapsedTimer grabbing;
        grabbing.start();
        const int before = gpu->renderer()->counters().frames;
        gpu->update();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return gpu->renderer()->counters().frames > before &&
                       !gpu->renderer()->frameInFlight();
            },
            10000));
        QImage frame = gpu->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        if ((gpu->renderer()->cursorBlinkOn() && grabbing.elapsed() < blinkPhaseMs) ||
            attempt == 5)
            return frame;
    }
}

inline std::unique_ptr<TerminalView> gpuView(int cols = 20, int rows = 5) {
    auto view = shownView(cols, rows);
    view->setUseGpu(true);
    EXPECT_TRUE(view->isUsingGpuRenderer());
    return view;
}

// How a pixel test draws: the QPainter path or the GPU in one of its buffering modes.
enum class DrawingPath { qpainter, gpuPerRow, gpuPerFrame };

inline std::string pathName(const ::testing::TestParamInfo<DrawingPath>& info) {
    switch (info.param) {
    case DrawingPath::qpainter:
        return "QPainter";
    case DrawingPath::gpuPerRow:
        return "GpuPerRow";
    case DrawingPath::gpuPerFrame:
        return "GpuPerFrame";
    }
    return {};
}

inline std::unique_ptr<TerminalView> viewOn(DrawingPath path, int cols = 20, int rows = 5) {
    if (path == DrawingPath::qpainter) {
        return shownView(cols, rows);
    }
    auto view = gpuView(cols, rows);
    view->gpuBufferingMode = path == DrawingPath::gpuPerRow ? GpuBufferingMode::perRowPersistent
                                                            : GpuBufferingMode::perFrameAggregated;
    return view;
}

// Feeds the bytes and grabs the next frame of whichever path the view draws with.
inline QImage feedAndGrabOn(TerminalView& view, std::string_view bytes) {
    if (!view.isUsingGpuRenderer()) {
        return feedAndGrab(view, bytes);
    }
    view.feed(bytes);
    return gpuFrame(view);
}

} // namespace kestrix::testing
