#include "PelicarteCore/services/UpdateChecker.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/services/ReplySizeCap.h"
#include "PelicarteCore/services/SemanticVersion.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>

#include <QCoroNetworkReply>

#include <memory>

namespace pelicarte {

namespace {

constexpr int maxRedirects = 5;

const QString unreachable = QStringLiteral(
    "Couldn't reach the update server. Check your internet connection and try again.");
const QString unexpectedFormat =
    QStringLiteral("The update information was in an unexpected format.");

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

bool isDownloadAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    return !text.isEmpty() && url.isValid() && url.scheme() == QLatin1String("https") &&
           !url.host().isEmpty();
}

QNetworkRequest manifestRequest(const QUrl& url, double timeout) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(int(timeout * 1000));
    return request;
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
    QNetworkAccessManager network;
    QUrl url = m_manifestURL;
    for (int hop = 0; hop <= maxRedirects; ++hop) {
        const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
            network.get(manifestRequest(url, m_timeout)),
            [](QNetworkReply* r) { r->deleteLater(); });
        const ReplySizeCap cap(reply.get(), maxManifestBytes);
        co_await qCoro(reply.get()).waitForFinished();
        if (cap.exceeded())
            co_return UpdateCheckOutcome::failed(unexpectedFormat);
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            if (reply->error() != QNetworkReply::NoError)
                co_return UpdateCheckOutcome::failed(unreachable);
            co_return decideOutcome(currentVersion, currentBuild, reply->readAll());
        }
        const int code = status.toInt();
        const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (code >= 300 && code <= 399 && target.isValid()) {
            const QUrl next = url.resolved(target.toUrl());
            if (!sameOrigin(url, next))
                co_return UpdateCheckOutcome::failed(unreachable);
            url = next;
            continue;
        }
        if (code < 200 || code > 299)
            co_return UpdateCheckOutcome::failed(
                QStringLiteral("The update server returned an unexpected response (%1).")
                    .arg(code));
        if (reply->error() != QNetworkReply::NoError)
            co_return UpdateCheckOutcome::failed(unreachable);
        co_return decideOutcome(currentVersion, currentBuild, reply->readAll());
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
