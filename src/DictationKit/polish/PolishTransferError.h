#pragma once

#include <QNetworkReply>
#include <QString>

#include <stdexcept>

namespace dictation {

// A polish request that got no HTTP answer (no connection, the timeout, cancellation, or an
// address the session token may not go to): the transfer's own error and its description.
class PolishTransferError : public std::runtime_error {
public:
    PolishTransferError(QNetworkReply::NetworkError code, const QString& description)
        : std::runtime_error(description.toStdString()), code_(code), description_(description) {}

    QNetworkReply::NetworkError code() const { return code_; }
    const QString& description() const { return description_; }

private:
    QNetworkReply::NetworkError code_;
    QString description_;
};

} // namespace dictation
