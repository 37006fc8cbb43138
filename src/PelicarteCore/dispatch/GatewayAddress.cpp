/*
 * Builds gateway URLs from the stored setting and decides which addresses may receive the key.
 */
#include "PelicarteCore/dispatch/GatewayAddress.h"

#include <QHostAddress>

namespace pelicarte::GatewayAddress {

namespace {

bool isThisComputerHost(const QString& host) {
    const QHostAddress address(host);
    return host == QLatin1String("localhost") || (!address.isNull() && address.isLoopback());
}

} // namespace

QUrl configuredURL(const QSettings& settings, const QString& path) {
    const QUrl address(settings.value(QLatin1String(settingKey)).toString().trimmed(),
                       QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty())
        return {};
    // Built from parts, so a path, query or fragment in the setting is dropped. User info is
    // carried over, which makes carriesKeySafely refuse the address.
    QUrl url;
    url.setScheme(address.scheme().toLower());
    url.setUserInfo(address.userInfo());
    url.setHost(address.host());
    url.setPort(address.port());
    // The path must begin with a slash, since a QUrl with a host and a relative path is invalid.
    url.setPath(path);
    return url;
}

QUrl configuredURL(const QString& path) {
    return configuredURL(QSettings(QStringLiteral("Pelicarte"), QStringLiteral("Pelicarte")), path);
}

bool carriesKeySafely(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") ||
           (scheme == QLatin1String("http") && isThisComputerHost(url.host()));
}

} // namespace pelicarte::GatewayAddress
