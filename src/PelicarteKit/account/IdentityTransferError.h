#pragma once

#include <QNetworkReply>
#include <QString>

#include <stdexcept>

namespace pelicarte {

// A request to the identity service that got no HTTP reply at all (no connection, timeout,
// TLS failure, no address configured): the transfer's own error and its description.
class IdentityTransferError : public std::runtime_error {
public:
    IdentityTransferError(QNetworkReply::NetworkError code, const QString& description);

    QNetworkReply::NetworkError code() const { return m_code; }
    const QString& description() const { return m_description; }

private:
    QNetworkReply::NetworkError m_code;
    QString m_description;
};

} // namespace pelicarte
