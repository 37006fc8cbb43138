#include "PelicarteKit/shell/MainWindowRegistry.h"

#include <QTimer>

namespace pelicarte {

MainWindowRegistry& MainWindowRegistry::shared() {
    static MainWindowRegistry registry;
    return registry;
}

void MainWindowRegistry::bringToFront(int retriesRemaining) {
    if (m_window) {
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    if (retriesRemaining < 1)
        return;
    // The registry as the timer's context: a registry that went away drops the retry.
    QTimer::singleShot(retryPause, this,
                       [this, retriesRemaining] { bringToFront(retriesRemaining - 1); });
}

} // namespace pelicarte
