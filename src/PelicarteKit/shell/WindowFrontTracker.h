#pragma once

#include "PelicarteKit/shell/WindowObservingView.h"

#include "PelicarteCore/persistence/FrontmostWindowMarker.h"

#include <functional>

namespace pelicarte {

// Reports its marker each time its window comes to the front: at once when placed into the
// active window, otherwise at the window's next activation.
class WindowFrontTracker : public WindowObservingView {
    Q_OBJECT

public:
    using OnFront = std::function<void(const FrontmostWindowMarker&)>;

    WindowFrontTracker(FrontmostWindowMarker marker, OnFront onFront, QWidget* parent = nullptr);

    // Takes the new marker and callback without calling it.
    void update(FrontmostWindowMarker marker, OnFront onFront);

protected:
    void placedIntoWindow(QWidget* window) override;
    void windowActivationChanged(bool active) override;

private:
    FrontmostWindowMarker m_marker;
    OnFront m_onFront;
};

} // namespace pelicarte
