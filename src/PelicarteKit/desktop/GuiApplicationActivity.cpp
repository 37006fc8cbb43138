/*
 * Reads Qt's application state, but only after checking that the running application object is a
 * GUI one.
 */
#include "PelicarteKit/desktop/GuiApplicationActivity.h"

#include <QGuiApplication>

namespace pelicarte {

bool GuiApplicationActivity::isActive() const {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
           QGuiApplication::applicationState() == Qt::ApplicationActive;
}

} // namespace pelicarte
