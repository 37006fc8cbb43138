#pragma once

#include "PelicarteKit/shell/WindowObservingView.h"

#include <functional>

namespace pelicarte {

// Reports whether its window is the active (key) window: at once when placed into a window, then
// on every activation and deactivation.
class KeyWindowTracker : public WindowObservingView {
    Q_OBJECT

public:
    using OnChange = std::function<void(bool isKey)>;

    explicit KeyWindowTracker(OnChange onChange, QWidget* parent = nullptr);

    // Takes the new callback without calling it.
    void update(OnChange onChange);

protected:
    void placedIntoWindow(QWidget* window) override;
    void windowActivationChanged(bool active) override;

private:
    OnChange m_onChange;
};

} // namespace pelicarte
