#pragma once

#include <QNetworkReply>
#include <QString>

#include <stdexcept>

namespace pelicarte {

// The intake answered, but not with a reference number.
class DiagnosticsUploadError : public std::runtime_error {
public:
    enum class Kind { badResponse, noReferenceReturned };

    // status is the HTTP status, or 0 when the reply was not an HTTP reply; body the reply as
    // UTF-8 text (empty when it was not UTF-8), kept for callers and never shown.
    static DiagnosticsUploadError badResponse(qint64 status, QString body);
    static DiagnosticsUploadError noReferenceReturned();

    Kind kind() const { return m_kind; }
    qint64 status() const { return m_status; }
    const QString& body() const { return m_body; }
    // The sentence the user reads.
    QString errorDescription() const;

private:
    DiagnosticsUploadError(Kind kind, qint64 status, QString body);

    Kind m_kind;
    qint64 m_status = 0;
    QString m_body;
};

// The report could not be carried to the intake at all (no connection, time limit, TLS, an address
// that may not carry it): the transfer's own error.
class DiagnosticsTransferError : public std::runtime_error {
public:
    DiagnosticsTransferError(QNetworkReply::NetworkError code, QString description)
        : std::runtime_error("problem report transfer failed"), m_code(code),
          m_description(std::move(description)) {}

    QNetworkReply::NetworkError code() const { return m_code; }
    const QString& errorDescription() const { return m_description; }

private:
    QNetworkReply::NetworkError m_code;
    QString m_description;
};

} // namespace pelicarte
