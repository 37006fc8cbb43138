#pragma once

#include <QOpenGLWidget>

#include <functional>
#include <memory>

namespace kestrix {

class GpuError;
class GpuTerminalRenderer;

// The child widget the GPU renderer draws into: OpenGL 3.3 core, drawn on request in paintGL.
// Qt makes a new context when the widget moves to another top-level window; the terminal view
// then binds a new view and renderer.
class GpuView : public QOpenGLWidget {
    Q_OBJECT

public:
    explicit GpuView(QWidget* parent = nullptr);
    ~GpuView() override;

    void setRenderer(std::unique_ptr<GpuTerminalRenderer> renderer);
    GpuTerminalRenderer* renderer() const { return renderer_.get(); }
    // Called when the GPU objects cannot be made on this widget's context.
    std::function<void(const GpuError&)> onGpuFailure;

signals:
    // The widget now lies in another top-level window (and has lost its GPU objects).
    void windowChanged();

protected:
    bool event(QEvent* event) override;
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    std::unique_ptr<GpuTerminalRenderer> renderer_;
    bool gpuReady_ = false;
    bool initialized_ = false;
};

} // namespace kestrix
