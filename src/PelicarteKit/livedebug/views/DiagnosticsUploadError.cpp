/*
 * Builds the error for an intake that answered without a usable reference number, and words it for
 * the user.
 */
#include "PelicarteKit/livedebug/views/DiagnosticsUploadError.h"

#include <QCoreApplication>

namespace pelicarte {

DiagnosticsUploadError::DiagnosticsUploadError(Kind kind, qint64 status, QString body)
    : std::runtime_error("problem report not accepted"), m_kind(kind), m_status(status),
      m_body(std::move(body)) {}

DiagnosticsUploadError DiagnosticsUploadError::badResponse(qint64 status, QString body) {
    return {Kind::badResponse, status, std::move(body)};
}

DiagnosticsUploadError DiagnosticsUploadError::noReferenceReturned() {
    // The status stays 0 and the body empty, since errorDescription() words this kind without
    // either.
    return {Kind::noReferenceReturned, 0, QString()};
}

QString DiagnosticsUploadError::errorDescription() const {
    if (m_kind == Kind::noReferenceReturned)
        return QCoreApplication::translate(
            "DiagnosticsUploadError",
            "The report was accepted but the server didn't return a reference number.");
    // A status of 503 reads "the server returned status 503"; the body stays out of the sentence.
    return QCoreApplication::translate("DiagnosticsUploadError",
                                       "Couldn't send the report — the server returned status %1.")
        .arg(m_status);
}

} // namespace pelicarte
