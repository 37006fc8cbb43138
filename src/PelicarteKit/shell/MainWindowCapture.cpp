/*
 * Hands each window it is placed into to the registry, replacing the one registered before; the
 * registry is held by reference and must outlive this view.
 */
#include "PelicarteKit/shell/MainWindowCapture.h"

#include "PelicarteKit/shell/MainWindowRegistry.h"

namespace pelicarte {

MainWindowCapture::MainWindowCapture(MainWindowRegistry& registry, QWidget* parent)
    : WindowObservingView(parent), m_registry(registry) {
    followWindow();
}

void MainWindowCapture::placedIntoWindow(QWidget* window) {
    m_registry.setWindow(window);
}

} // namespace pelicarte
