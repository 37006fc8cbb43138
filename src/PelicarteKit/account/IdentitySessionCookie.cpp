#include "PelicarteKit/account/IdentitySessionCookie.h"

namespace pelicarte::IdentitySessionCookie {

std::optional<QString> valueIn(const QList<QNetworkCookie>& cookies) {
    for (const QNetworkCookie& cookie : cookies)
        if (cookie.name() == name)
            return QString::fromUtf8(cookie.value());
    return std::nullopt;
}

std::optional<QString> valueFor(const IdentityServiceAddress& address,
                                const QList<QNetworkCookie>& cookies) {
    QList<QNetworkCookie> received;
    for (const QNetworkCookie& cookie : cookies)
        if (address.hostReceivesCookieDomain(cookie.domain()))
            received.append(cookie);
    return valueIn(received);
}

QNetworkCookie make(const IdentityServiceAddress& address, const QString& value) {
    QNetworkCookie cookie(name, value.toUtf8());
    cookie.setPath(QStringLiteral("/"));
    cookie.setHttpOnly(true);
    cookie.setSecure(address.origin().scheme() == QLatin1String("https"));
    return cookie;
}

} // namespace pelicarte::IdentitySessionCookie
