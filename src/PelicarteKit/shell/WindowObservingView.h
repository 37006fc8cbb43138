#pragma once

#include <QPointer>
#include <QWidget>

namespace pelicarte {

// An invisible, zero-sized view that finds the window it is placed into and follows that
// window's activation: the base of the views that give window behaviour to a window's content.
// It re-finds its window when it is reparented or shown in another window, and stops hearing a
// window it left.
class WindowObservingView : public QWidget {
    Q_OBJECT

public:
    explicit WindowObservingView(QWidget* parent = nullptr);
    ~WindowObservingView() override;

    // The top-level window it sits in; none while it has no parent.
    QWidget* observedWindow() const { return m_window; }

protected:
    // Subclasses call it at the end of their constructor, for a view made with a parent.
    void followWindow();
    // Called after each placement into a window (also a move to another window).
    virtual void placedIntoWindow(QWidget* window) = 0;
    // Activation changes of the window it sits in.
    virtual void windowActivationChanged(bool active) = 0;

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
};

} // namespace pelicarte
