#pragma once

#include "PelicarteKit/account/IdentityServiceAddress.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPair>

#include <QCoro/QCoroTask>

#include <optional>

namespace pelicarte {

// What an identity call needs besides its arguments: the network and the service's address
// (absent when none is configured; calls then fail as unreachable).
struct IdentityServiceConnection {
    QNetworkAccessManager* network = nullptr;
    std::optional<IdentityServiceAddress> address;

    // The application's network and the configured address.
    static IdentityServiceConnection configured(QNetworkAccessManager* network);
};

// What came back: the HTTP status (absent for a reply that is not HTTP) and the body.
struct IdentityServiceReply {
    std::optional<int> status;
    QByteArray body;
};

// One request to the identity service's REST interface. Redirects are not followed, so the
// session token goes to the configured host only; an HTTP status counts before the transfer's
// own error, so a 401 is a 401 and not a network failure. A successful status whose body did not
// arrive whole, or a body over replyByteLimit, is a transfer failure.
struct IdentityServiceRequest {
    static constexpr qint64 maxReplyBytes = 1024 * 1024;

    QByteArray method = "GET";
    QStringList path; // below "/api/v1", one entry per segment
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> jsonBody;
    int timeoutMilliseconds = 15000;
    qint64 replyByteLimit = maxReplyBytes;
    bool bypassCache = false;

    // Throws IdentityTransferError when no HTTP reply arrived.
    QCoro::Task<IdentityServiceReply> send(IdentityServiceConnection connection) const;

private:
    QNetworkRequest networkRequest(const IdentityServiceConnection& connection) const;
};

} // namespace pelicarte
