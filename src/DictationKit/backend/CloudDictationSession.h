/*
 * Carries one stream's address and credential as a value. The constructor is private, so new
 * sessions come from the two factories, and each fills one optional and leaves the other empty;
 * readers tell the kind of credential by which optional holds a value.
 */
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace dictation {

// What the cloud service needs to open a stream: exactly one credential and the address.
class CloudDictationSession {
public:
    static CloudDictationSession withApiKey(QString apiKey, QUrl webSocketURL) {
        // The text is stored as given, so even an empty key leaves apiKey() holding a value.
        return CloudDictationSession(std::nullopt, std::move(apiKey), std::move(webSocketURL));
    }
    static CloudDictationSession withSessionToken(QString sessionToken, QUrl webSocketURL) {
        return CloudDictationSession(std::move(sessionToken), std::nullopt,
                                     std::move(webSocketURL));
    }

    const std::optional<QString>& sessionToken() const { return sessionToken_; }
    const std::optional<QString>& apiKey() const { return apiKey_; }
    const QUrl& webSocketURL() const { return webSocketURL_; }

    // Sessions with the same text but different credential kinds compare unequal.
    bool operator==(const CloudDictationSession&) const = default;

private:
    CloudDictationSession(std::optional<QString> sessionToken, std::optional<QString> apiKey,
                          QUrl webSocketURL)
        : sessionToken_(std::move(sessionToken)), apiKey_(std::move(apiKey)),
          webSocketURL_(std::move(webSocketURL)) {}

    std::optional<QString> sessionToken_;
    std::optional<QString> apiKey_;
    QUrl webSocketURL_;
};

} // namespace dictation
