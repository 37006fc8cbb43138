/*
 * Tests an address for its form first, then its scheme; the kind of host matters only under the
 * plain scheme.
 */
#include "PelicarteKit/livedebug/views/ServiceAddressCheck.h"

#include <QHostAddress>

namespace pelicarte::ServiceAddressCheck {

namespace {

bool serviceAddressIsThisComputer(const QString& host) {
    const QHostAddress address(host);
    return host == QLatin1String("localhost") || (!address.isNull() && address.isLoopback());
}

} // namespace

bool isSecureOrLocal(const QUrl& url, QLatin1String secureScheme, QLatin1String plainScheme) {
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == secureScheme ||
           (scheme == plainScheme && serviceAddressIsThisComputer(url.host()));
}

} // namespace pelicarte::ServiceAddressCheck
