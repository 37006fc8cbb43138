/*
 * Builds each kind of upload error and words it for the user. A factory stores only what its kind
 * needs, and description() later joins that detail to a fixed opening or returns a fixed sentence.
 */
#include "PelicarteKit/attachments/RemoteFileUploadError.h"

namespace pelicarte {

RemoteFileUploadError RemoteFileUploadError::localTempFailed(QString reason) {
    return {Kind::localTempFailed, std::move(reason)};
}

RemoteFileUploadError RemoteFileUploadError::scpFailed(QString standardError, int exitCode) {
    // Trimming drops the newline that ends most program output, and it makes output of nothing but
    // whitespace count as empty in description().
    return {Kind::scpFailed, standardError.trimmed(), exitCode};
}

RemoteFileUploadError RemoteFileUploadError::sftpFailed(QString message) {
    return {Kind::sftpFailed, std::move(message)};
}

RemoteFileUploadError RemoteFileUploadError::clipboardHasNoImage() {
    return {Kind::clipboardHasNoImage};
}

RemoteFileUploadError RemoteFileUploadError::unsupportedAuthMethod() {
    return {Kind::unsupportedAuthMethod};
}

RemoteFileUploadError RemoteFileUploadError::noLiveConnection() {
    return {Kind::noLiveConnection};
}

QString RemoteFileUploadError::description() const {
    switch (m_kind) {
    case Kind::localTempFailed:
        return QStringLiteral("Couldn't save the image to a temporary file: ") + m_detail;
    case Kind::scpFailed:
        // A program can fail without printing a word; the sentence would then stop after the
        // colon, so general advice takes its place.
        if (!m_detail.isEmpty())
            return QStringLiteral("Couldn't upload the file to the server. It reported: ") +
                   m_detail;
        return QStringLiteral("Couldn't upload the file to the server. Please try again — if it "
                              "keeps happening, check that you can write to /tmp on the server.");
    case Kind::sftpFailed:
        return QStringLiteral("Couldn't upload the file to the server: ") + m_detail;
    case Kind::clipboardHasNoImage:
        return QStringLiteral("There's no image on the clipboard right now.");
    case Kind::unsupportedAuthMethod:
        return QStringLiteral(
            "Image paste only works on servers set up with your system SSH config right now.");
    case Kind::noLiveConnection:
        return QStringLiteral(
            "Connect to this server first — there's no open connection to send the file over.");
    }
    // Every kind returns above. With no default case, the compiler can warn when a new kind has no
    // sentence.
    return {};
}

} // namespace pelicarte
