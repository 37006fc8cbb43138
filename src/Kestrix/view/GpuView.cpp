#include "Kestrix/view/GpuView.h"

#include "Kestrix/view/GpuError.h"
#include "Kestrix/view/GpuTerminalRenderer.h"

#include <QEvent>
#include <QSurfaceFormat>

namespace kestrix {

GpuView::GpuView(QWidget* parent) : QOpenGLWidget(parent) {
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    setFormat(format);
    // Each frame covers every pixel; a frame skipped while the last one is in flight keeps it.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

GpuView::~GpuView() {
    // The renderer frees its GPU objects on this widget's context.
    renderer_.reset();
}

void GpuView::setRenderer(std::unique_ptr<GpuTerminalRenderer> renderer) {
    renderer_ = std::move(renderer);
    gpuReady_ = false;
}

bool GpuView::event(QEvent* event) {
    // Qt drops this widget's context on a window change: free the GPU objects while it lives.
    if (event->type() == QEvent::WindowChangeInternal && renderer_ && gpuReady_) {
        makeCurrent();
        renderer_->releaseGpu();
        doneCurrent();
        gpuReady_ = false;
    }
    const bool handled = QOpenGLWidget::event(event);
    if (event->type() == QEvent::WindowChangeInternal) {
        emit windowChanged();
    }
    return handled;
}

void GpuView::initializeGL() {
    gpuReady_ = false;
    // A second context comes only with a new window; the terminal view then binds a new view.
    if (!renderer_ || initialized_) {
        return;
    }
    initialized_ = true;
    try {
        renderer_->initializeGpu();
        gpuReady_ = true;
    } catch (const GpuError& error) {
        if (onGpuFailure) {
            onGpuFailure(error);
        }
    }
}

void GpuView::resizeGL(int, int) {
    // Qt made a new framebuffer for the new size, with nothing in it.
    if (renderer_) {
        renderer_->forgetPresentedFrame();
    }
}

void GpuView::paintGL() {
    if (gpuReady_ && renderer_) {
        renderer_->draw();
    }
}

} // namespace kestrix
