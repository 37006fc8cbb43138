#pragma once

#include <QByteArray>
#include <QUrl>

#include <QCoroTask>

namespace pelicarte {

// The outcome of one capped GET that follows redirects only within the first address's origin.
struct SameOriginFetchResult {
    enum class Kind { ok, tooLarge, redirectRefused, unreachable, unexpectedStatus };

    Kind kind = Kind::unreachable;
    int status = 0;  // unexpectedStatus
    QByteArray body; // ok

    bool operator==(const SameOriginFetchResult&) const = default;
};

// Reads at most maxBytes of the body, follows at most five redirects, each to the same scheme,
// host and port, and never uses a cache. Never throws.
QCoro::Task<SameOriginFetchResult> fetchWithinOrigin(QUrl url, qint64 maxBytes, double timeout);

} // namespace pelicarte
