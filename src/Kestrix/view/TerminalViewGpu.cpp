// The GPU renderer switch: the child OpenGL view, its rebinding to a new window and the fallback to
// QPainter drawing.
#include "Kestrix/view/TerminalView.h"

#include "Kestrix/view/GpuError.h"
#include "Kestrix/view/GpuTerminalRenderer.h"
#include "Kestrix/view/GpuView.h"
#include "Kestrix/view/SystemLog.h"

#include <QScrollBar>

namespace kestrix {

namespace {

// Read once: "0", "false" or "FALSE" redraw on every size change of a live resize.
bool gpuLiveResizeThrottleEnabled() {
    static const bool enabled = [] {
        const QByteArray value = qgetenv("KESTRIX_METAL_LIVE_RESIZE_THROTTLE");
        return !(value == "0" || value == "false" || value == "FALSE");
    }();
    return enabled;
}

// Size changes closer together than this count as one live resize.
constexpr qint64 liveResizeIntervalMs = 100;

} // namespace

void TerminalView::setUseGpu(bool enabled) {
    if (enabled == isUsingGpuRenderer()) {
        return;
    }
    updateGpuRenderer(enabled);
}

GpuView* TerminalView::makeGpuView(const QRect& frame) {
    auto view = std::make_unique<GpuView>(this);
    view->setGeometry(frame);
    view->setRenderer(std::make_unique<GpuTerminalRenderer>(view.get(), this));
    // A context that cannot carry the renderer ends the GPU path like a failed rebind.
    connect(view.get(), &GpuView::windowChanged, this, &TerminalView::viewDidMoveToWindow,
            Qt::QueuedConnection);
    view->onGpuFailure = [this](const GpuError& error) {
        QMetaObject::invokeMethod(
            this, [this, error] { disableGpuRendererAfterRebindFailure(error); },
            Qt::QueuedConnection);
    };
    return view.release();
}

void TerminalView::insertGpuView(GpuView* view) {
    view->show();
    view->raise();
    scroller().raise();
    setGpuView(view);
    view->update();
}

void TerminalView::updateGpuRenderer(bool enabled) {
    if (enabled) {
        if (gpuView()) {
            return;
        }
        // Throws before anything of the view changed.
        GpuView* view = makeGpuView(rect());
        insertGpuView(view);
        gpuBoundWindow_ = window();
        return;
    }
    dropGpuView();
}

void TerminalView::dropGpuView() {
    if (QWidget* view = gpuView()) {
        setGpuView(nullptr);
        view->deleteLater();
    }
    gpuBoundWindow_ = nullptr;
}

void TerminalView::gpuFrameAfterResize() {
    const bool live = gpuLastResize_.isValid() && gpuLastResize_.elapsed() < liveResizeIntervalMs;
    gpuLastResize_.start();
    if (live && gpuLiveResizeThrottleEnabled()) {
        queueGpuDisplay();
    } else {
        gpuView_->update();
    }
}

void TerminalView::viewDidMoveToWindow() {
    if (isUsingGpuRenderer() && window() != this && window() != gpuBoundWindow_) {
        rebindGpuRendererToWindow(window());
    }
}

void TerminalView::rebindGpuRendererToWindow(QWidget* newWindow) {
    QWidget* old = gpuView();
    if (!isUsingGpuRenderer() || old == nullptr) {
        return;
    }
    GpuView* view = nullptr;
    try {
        view = makeGpuView(old->geometry());
    } catch (const GpuError& error) {
        disableGpuRendererAfterRebindFailure(error);
        return;
    }
    insertGpuView(view);
    old->deleteLater();
    gpuBoundWindow_ = newWindow;
}

void TerminalView::disableGpuRendererAfterRebindFailure(const GpuError& error) {
    SystemLog::error(
        QStringLiteral("Kestrix: OpenGL renderer rebind failed; falling back to QPainter: ") +
        error.description());
    dropGpuView();
}

} // namespace kestrix
