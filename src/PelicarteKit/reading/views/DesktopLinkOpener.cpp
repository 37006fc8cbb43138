/*
 * Passes links to QDesktopServices and does not report the result it returns.
 */
#include "PelicarteKit/reading/views/DesktopLinkOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace pelicarte {

void DesktopLinkOpener::openExternally(const QUrl& link) {
    QDesktopServices::openUrl(link);
}

} // namespace pelicarte
