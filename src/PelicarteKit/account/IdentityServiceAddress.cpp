#include "PelicarteKit/account/IdentityServiceAddress.h"

#include <QHostAddress>
#include <QUrlQuery>

namespace pelicarte {

namespace {

bool isThisComputer(const QString& host) {
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

std::optional<IdentityServiceAddress> IdentityServiceAddress::parse(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") &&
        !(scheme == QLatin1String("http") && isThisComputer(url.host())))
        return std::nullopt;
    QUrl origin;
    origin.setScheme(scheme);
    origin.setHost(url.host());
    origin.setPort(url.port());
    return IdentityServiceAddress(origin);
}

std::optional<IdentityServiceAddress>
IdentityServiceAddress::configured(const QSettings& settings) {
    return parse(settings.value(QLatin1String(settingKey)).toString());
}

std::optional<IdentityServiceAddress> IdentityServiceAddress::configured() {
    return configured(QSettings(QStringLiteral("Pelicarte"), QStringLiteral("Pelicarte")));
}

QUrl IdentityServiceAddress::apiURL(const QStringList& components) const {
    QByteArray path = "/api/v1";
    for (const QString& component : components)
        path += '/' + QUrl::toPercentEncoding(component);
    QUrl url = m_origin;
    url.setPath(QString::fromLatin1(path), QUrl::TolerantMode);
    return url;
}

QUrl IdentityServiceAddress::loginPageURL() const {
    QUrl url = m_origin;
    url.setPath(QStringLiteral("/login"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("embedded"), QStringLiteral("1"));
    url.setQuery(query);
    return url;
}

bool IdentityServiceAddress::hostReceivesCookieDomain(const QString& domain) const {
    QString bare = domain.toLower();
    if (bare.startsWith(QLatin1Char('.')))
        bare.remove(0, 1);
    const QString host = m_origin.host().toLower();
    if (bare.isEmpty())
        return false;
    return host == bare || host.endsWith(QLatin1Char('.') + bare);
}

} // namespace pelicarte
