#pragma once

#include <QNetworkReply>
#include <QString>

#include <stdexcept>

namespace pelicarte {

// A call to the AI gateway that got no HTTP answer (no connection, timeout, TLS failure, an
// address the key may not go to): the transfer's own error and its description.
class GatewayTransferError : public std::runtime_error {
public:
    GatewayTransferError(QNetworkReply::NetworkError code, const QString& description)
        : std::runtime_error("AI gateway transfer failed"), m_code(code),
          m_description(description) {}

    QNetworkReply::NetworkError code() const { return m_code; }
    const QString& description() const { return m_description; }

private:
    QNetworkReply::NetworkError m_code;
    QString m_description;
};

} // namespace pelicarte
