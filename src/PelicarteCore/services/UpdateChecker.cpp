#include "PelicarteCore/services/UpdateChecker.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/services/SameOriginFetch.h"
#include "PelicarteCore/services/SemanticVersion.h"

#include <QSettings>

namespace pelicarte {

namespace {

const QString unreachable = QStringLiteral(
    "Couldn't reach the update server. Check your internet connection and try again.");
const QString unexpectedFormat =
    QStringLiteral("The update information was in an unexpected format.");

bool isDownloadAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    return !text.isEmpty() && url.isValid() && url.scheme() == QLatin1String("https") &&
           !url.host().isEmpty();
}

} // namespace

UpdateChecker::UpdateChecker(QUrl manifestURL, double timeout)
    : m_manifestURL(std::move(manifestURL)), m_timeout(timeout) {}

QUrl UpdateChecker::defaultManifestURL(const QSettings& settings) {
    const QUrl server(
        settings
            .value(QString::fromLatin1(serverAddressKey), QString::fromLatin1(defaultServerAddress))
            .toString());
    QUrl url;
    url.setScheme(server.scheme());
    url.setHost(server.host());
    url.setPort(server.port());
    url.setPath(QString::fromLatin1(manifestPath));
    return url;
}

QCoro::Task<UpdateCheckOutcome> UpdateChecker::check(QString currentVersion,
                                                     std::optional<QString> currentBuild) const {
    using Kind = SameOriginFetchResult::Kind;
    const SameOriginFetchResult fetched =
        co_await fetchWithinOrigin(m_manifestURL, maxManifestBytes, m_timeout);
    switch (fetched.kind) {
    case Kind::ok:
        co_return decideOutcome(currentVersion, currentBuild, fetched.body);
    case Kind::tooLarge:
        co_return UpdateCheckOutcome::failed(unexpectedFormat);
    case Kind::unexpectedStatus:
        co_return UpdateCheckOutcome::failed(
            QStringLiteral("The update server returned an unexpected response (%1).")
                .arg(fetched.status));
    case Kind::redirectRefused:
    case Kind::unreachable:
        break;
    }
    co_return UpdateCheckOutcome::failed(unreachable);
}

UpdateCheckOutcome UpdateChecker::decideOutcome(const QString& currentVersion,
                                                const std::optional<QString>& currentBuild,
                                                const QByteArray& manifestData) {
    AppReleaseManifest manifest;
    try {
        manifest =
            AppReleaseManifest::fromJson(json::object(json::parse(manifestData), u"manifest"));
    } catch (const json::DecodeError&) {
        return UpdateCheckOutcome::failed(unexpectedFormat);
    }
    if (!isDownloadAddress(manifest.url))
        return UpdateCheckOutcome::failed(
            QStringLiteral("The update information was missing a valid download link."));
    if (SemanticVersion::isNewer(manifest.version, currentVersion))
        return UpdateCheckOutcome::updateAvailable(manifest);
    if (manifest.version == currentVersion && manifest.build && currentBuild &&
        SemanticVersion::isNewer(*manifest.build, *currentBuild))
        return UpdateCheckOutcome::updateAvailable(manifest);
    return UpdateCheckOutcome::upToDate(currentVersion);
}

} // namespace pelicarte
