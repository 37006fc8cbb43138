/*
 * Turns the stored intake setting into the URL that telemetry is posted to, or into an empty URL
 * when the setting is refused.
 */
#include "PelicarteCore/telemetry/TelemetryTuning.h"

#include <QHostAddress>

namespace pelicarte::TelemetryTuning {

namespace {

// Numeric loopback addresses count too, not just the name; a host that is no IP literal gives a
// null address.
bool isLoopback(const QString& host) {
    const QHostAddress address(host);
    return host == QLatin1String("localhost") || (!address.isNull() && address.isLoopback());
}

} // namespace

QUrl endpoint(const QSettings& defaults) {
    const QUrl address(
        defaults
            .value(QString::fromLatin1(intakeAddressKey), QString::fromLatin1(defaultIntakeAddress))
            .toString(),
        QUrl::StrictMode);
    // Events travel encrypted; plain HTTP only ever reaches this machine.
    const bool secure = address.scheme() == QLatin1String("https") ||
                        (address.scheme() == QLatin1String("http") && isLoopback(address.host()));
    if (!address.isValid() || address.host().isEmpty() || !secure || !address.userInfo().isEmpty())
        return {};
    // Building a new URL drops any path, query or fragment in the setting. An absent port is -1,
    // which setPort takes as unset.
    QUrl url;
    url.setScheme(address.scheme());
    url.setHost(address.host());
    url.setPort(address.port());
    url.setPath(QString::fromLatin1(intakePath));
    return url;
}

} // namespace pelicarte::TelemetryTuning
