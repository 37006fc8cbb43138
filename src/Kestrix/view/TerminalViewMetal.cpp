// The GPU renderer switch: the child OpenGL view, its rebinding to a new window and the fallback to
// QPainter drawing.
#include "Kestrix/view/TerminalView.h"

#include "Kestrix/view/MetalError.h"
#include "Kestrix/view/MetalTerminalRenderer.h"
#include "Kestrix/view/MetalView.h"
#include "Kestrix/view/SystemLog.h"

#include <QScrollBar>

namespace kestrix {

void TerminalView::setUseMetal(bool enabled) {
    if (enabled == isUsingMetalRenderer()) {
        return;
    }
    updateMetalRenderer(enabled);
}

// The unique_ptr deletes the unfinished view if building the renderer throws. After release, the
// QObject parent passed to the constructor owns it.
MetalView* TerminalView::makeMetalView(const QRect& frame) {
    auto view = std::make_unique<MetalView>(this);
    view->setGeometry(frame);
    view->setRenderer(std::make_unique<MetalTerminalRenderer>(view.get(), this));
    // A context that cannot carry the renderer ends the GPU path like a failed rebind.
    connect(view.get(), &MetalView::windowChanged, this, &TerminalView::viewDidMoveToWindow,
            Qt::QueuedConnection);
    // The error is copied into the lambda since it runs later, from the event loop.
    view->onGpuFailure = [this](const MetalError& error) {
        QMetaObject::invokeMethod(
            this, [this, error] { disableMetalRendererAfterRebindFailure(error); },
            Qt::QueuedConnection);
    };
    return view.release();
}

void TerminalView::insertMetalView(MetalView* view) {
    view->show();
    view->raise();
    // The scroll bar has to be raised after the GPU view, which would otherwise cover it.
    scroller().raise();
    setMetalView(view);
    view->update();
}

void TerminalView::updateMetalRenderer(bool enabled) {
    if (enabled) {
        if (metalView()) {
            return;
        }
        // Throws before anything of the view changed.
        MetalView* view = makeMetalView(rect());
        insertMetalView(view);
        metalBoundWindow_ = window();
        return;
    }
    dropMetalView();
}

void TerminalView::dropMetalView() {
    if (QWidget* view = metalView()) {
        setMetalView(nullptr);
        view->deleteLater();
    }
    metalBoundWindow_ = nullptr;
}

void TerminalView::viewDidMoveToWindow() {
    // window() returns the widget itself when it has no enclosing window, so a detached view is
    // not rebound. Nor is one still in the window it was last bound to.
    if (isUsingMetalRenderer() && window() != this && window() != metalBoundWindow_) {
        rebindMetalRendererToWindow(window());
    }
}

void TerminalView::rebindMetalRendererToWindow(QWidget* newWindow) {
    QWidget* old = metalView();
    if (!isUsingMetalRenderer() || old == nullptr) {
        return;
    }
    // The replacement is built while the old view is still in place. If that throws, metalView()
    // still names the old one, and the fallback removes it.
    MetalView* view = nullptr;
    try {
        view = makeMetalView(old->geometry());
    } catch (const MetalError& error) {
        disableMetalRendererAfterRebindFailure(error);
        return;
    }
    insertMetalView(view);
    old->deleteLater();
    metalBoundWindow_ = newWindow;
}

void TerminalView::disableMetalRendererAfterRebindFailure(const MetalError& error) {
    SystemLog::error(
        QStringLiteral("Kestrix: OpenGL renderer rebind failed; falling back to QPainter: ") +
        error.description());
    dropMetalView();
}

} // namespace kestrix
