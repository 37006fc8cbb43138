#pragma once

#include "PelicarteKit/shell/WindowObservingView.h"

namespace pelicarte {

class MainWindowRegistry;

// Registers the window it is placed into as the main window; leaving a window changes nothing
// (the registry forgets a window once it is destroyed).
class MainWindowCapture : public WindowObservingView {
    Q_OBJECT

public:
    explicit MainWindowCapture(MainWindowRegistry& registry, QWidget* parent = nullptr);

protected:
    void placedIntoWindow(QWidget* window) override;
    void windowActivationChanged(bool) override {}

private:
    MainWindowRegistry& m_registry;
};

} // namespace pelicarte
