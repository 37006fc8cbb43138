#include "PelicarteCore/services/SameOriginFetch.h"

#include "PelicarteCore/concurrency/PendingReply.h"
#include "PelicarteCore/services/ReplySizeCap.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace pelicarte {

namespace {

constexpr int sameOriginMaxRedirects = 5;

bool isSameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

QNetworkRequest sameOriginRequest(const QUrl& url, double timeout) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(int(timeout * 1000));
    return request;
}

} // namespace

QCoro::Task<SameOriginFetchResult> fetchWithinOrigin(QUrl url, qint64 maxBytes, double timeout) {
    using Kind = SameOriginFetchResult::Kind;
    QNetworkAccessManager network;
    for (int hop = 0; hop <= sameOriginMaxRedirects; ++hop) {
        PendingReply reply(network.get(sameOriginRequest(url, timeout)));
        const ReplySizeCap cap(reply.get(), maxBytes);
        if (!co_await reply)
            co_return SameOriginFetchResult{Kind::unreachable, 0, {}};
        if (cap.exceeded())
            co_return SameOriginFetchResult{Kind::tooLarge, 0, {}};
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            if (reply->error() != QNetworkReply::NoError)
                co_return SameOriginFetchResult{Kind::unreachable, 0, {}};
            co_return SameOriginFetchResult{Kind::ok, 0, reply->readAll()};
        }
        const int code = status.toInt();
        const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (code >= 300 && code <= 399 && target.isValid()) {
            const QUrl next = url.resolved(target.toUrl());
            if (!isSameOrigin(url, next))
                co_return SameOriginFetchResult{Kind::redirectRefused, code, {}};
            url = next;
            continue;
        }
        if (code < 200 || code > 299)
            co_return SameOriginFetchResult{Kind::unexpectedStatus, code, {}};
        if (reply->error() != QNetworkReply::NoError)
            co_return SameOriginFetchResult{Kind::unreachable, 0, {}};
        co_return SameOriginFetchResult{Kind::ok, code, reply->readAll()};
    }
    co_return SameOriginFetchResult{Kind::redirectRefused, 0, {}};
}

} // namespace pelicarte
