/*
 * Holds the reason an update was given up as a domain, a number and a text, in a plain value that
 * can be copied, compared and logged.
 */
#pragma once

#include <QString>

namespace pelicarte {

// Why the updater gave up on an update; logged to the system log, never shown.
struct UpdateAbortError {
    enum Code {
        noUpdateFound = 1001,
        checkFailed = 2001,
        insecureAddress = 2002,
        redirectRefused = 2003,
        downloadFailed = 2004,
        payloadTooLarge = 2005,
        signatureMissing = 3001,
        signatureInvalid = 3002,
        folderUnwritable = 4001,
        installFailed = 4002,
        relaunchFailed = 4003,
    };

    static constexpr const char* updaterDomain = "com.norvanta.pelicarte.updater";

    QString domain = QString::fromLatin1(updaterDomain);
    // An error left at its defaults reads as a failed check, 2001, not as no error.
    int code = checkFailed;
    QString description;

    bool operator==(const UpdateAbortError&) const = default;
    static UpdateAbortError make(Code code, QString description) {
        return {QString::fromLatin1(updaterDomain), code, std::move(description)};
    }
};

} // namespace pelicarte
