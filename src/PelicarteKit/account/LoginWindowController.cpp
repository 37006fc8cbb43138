/*
 * Keeps at most one sign-in window: it creates one when none exists, lets closing delete it, and
 * otherwise brings the present one to the front.
 */
#include "PelicarteKit/account/LoginWindowController.h"

#include "PelicarteKit/account/LoginWindow.h"

namespace pelicarte {

LoginWindowController& LoginWindowController::shared() {
    static LoginWindowController controller;
    return controller;
}

void LoginWindowController::show(GatewaySession& session) {
    if (!m_window) {
        m_window = new LoginWindow(session); // deletes itself when closed
        m_window->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace pelicarte
