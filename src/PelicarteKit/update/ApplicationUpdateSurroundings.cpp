/*
 * Looks at the live widgets afresh on each call to tell whether a dialog awaits the user, leaves
 * the verdict to UpdateTerminationPolicy, and supplies monotonic time and a syslog line.
 */
#include "PelicarteKit/update/ApplicationUpdateSurroundings.h"

#include "PelicarteKit/update/UpdateTerminationPolicy.h"

#include <QApplication>
#include <QDialog>
#include <QString>
#include <QWidget>

#include <syslog.h>

namespace pelicarte {

bool ApplicationUpdateSurroundings::userDecisionPresented() const {
    bool hasAttachedSheet = false;
    // The list also holds hidden windows, so a dialog that was closed but not destroyed must fail
    // the visibility test.
    for (QWidget* const window : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(window) && window->isVisible() &&
            window->windowModality() == Qt::WindowModal)
            hasAttachedSheet = true;
    return UpdateTerminationPolicy::shouldPostpone(
        {.hasModalWindow = QApplication::activeModalWidget() != nullptr,
         .hasAttachedSheet = hasAttachedSheet});
}

// The clock's starting point is arbitrary, so a reading has meaning just against another one;
// fractions are cut, 1,999,999 ns giving 1 ms.
std::chrono::milliseconds ApplicationUpdateSurroundings::now() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void ApplicationUpdateSurroundings::log(const QString& line) {
    openlog("pelicarte", LOG_PID, LOG_USER);
    // The fixed format keeps a percent sign in the line from being read as a conversion.
    syslog(LOG_ERR, "%s", line.toUtf8().constData());
}

ApplicationUpdateSurroundings& ApplicationUpdateSurroundings::shared() {
    static ApplicationUpdateSurroundings surroundings;
    return surroundings;
}

} // namespace pelicarte
