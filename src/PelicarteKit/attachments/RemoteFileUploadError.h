/*
 * Declares the exception both upload routes throw. Its private constructor leaves the static
 * factories as the way to build one, so the kind decides which detail and exit code are filled in.
 */
#pragma once

#include <QString>

#include <exception>

namespace pelicarte {

// Why a file did not reach the server; description() is the sentence the user sees.
class RemoteFileUploadError : public std::exception {
public:
    enum class Kind {
        localTempFailed,
        scpFailed,
        sftpFailed,
        clipboardHasNoImage,
        unsupportedAuthMethod,
        noLiveConnection,
    };

    static RemoteFileUploadError localTempFailed(QString reason);
    static RemoteFileUploadError scpFailed(QString standardError, int exitCode);
    static RemoteFileUploadError sftpFailed(QString message);
    static RemoteFileUploadError clipboardHasNoImage();
    static RemoteFileUploadError unsupportedAuthMethod();
    static RemoteFileUploadError noLiveConnection();

    Kind kind() const { return m_kind; }
    // Only scpFailed sets it, and the other kinds leave 0. A value of -1 means the program did not
    // start or did not end normally.
    int exitCode() const { return m_exitCode; }
    QString description() const;
    // Returns a literal because the bare pointer must stay valid after the call.
    const char* what() const noexcept override { return "remote file upload failed"; }

private:
    RemoteFileUploadError(Kind kind, QString detail = {}, int exitCode = 0)
        : m_kind(kind), m_detail(std::move(detail)), m_exitCode(exitCode) {}

    Kind m_kind;
    QString m_detail;
    int m_exitCode;
};

} // namespace pelicarte
