#pragma once

#include "PelicarteCore/model/ServiceReplyError.h"

namespace pelicarte {

enum class OpenAIChatErrorKind { badResponse, decodingFailed, transport, missingAPIKey };

// A failure of the AI gateway chat client; badResponse carries the reply's status and body.
class OpenAIChatError : public ServiceReplyError<OpenAIChatErrorKind> {
public:
    using Kind = OpenAIChatErrorKind;

    static OpenAIChatError badResponse(int status, const QString& body) {
        return {Kind::badResponse, status, body};
    }
    static OpenAIChatError decodingFailed(const QString& message) {
        return {Kind::decodingFailed, std::nullopt, message};
    }
    static OpenAIChatError transport(const QString& message) {
        return {Kind::transport, std::nullopt, message};
    }
    static OpenAIChatError missingAPIKey() { return {Kind::missingAPIKey, std::nullopt, {}}; }

    // The sentence every feature shows the user; a reply body is cut to its first 200
    // characters here only.
    QString description() const;

private:
    OpenAIChatError(Kind kind, std::optional<int> status, const QString& text)
        : ServiceReplyError("AI gateway chat failed", kind, status, text) {}
};

} // namespace pelicarte
