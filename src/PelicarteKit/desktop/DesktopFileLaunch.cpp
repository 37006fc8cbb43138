/*
 * Passes the URL to Qt's desktop services and returns their answer unchanged.
 */
#include "PelicarteKit/desktop/DesktopFileLaunch.h"

#include <QDesktopServices>

namespace pelicarte {

bool DesktopFileLaunch::launch(const QUrl& file) {
    return QDesktopServices::openUrl(file);
}

} // namespace pelicarte
