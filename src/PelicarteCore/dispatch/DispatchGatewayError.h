#pragma once

#include "PelicarteCore/model/ServiceReplyError.h"

namespace pelicarte {

enum class DispatchGatewayErrorKind { http, notSignedIn, malformedResponse };

// A failure of the Dispatch router's gateway client; http carries the reply's status and body.
class DispatchGatewayError : public ServiceReplyError<DispatchGatewayErrorKind> {
public:
    using Kind = DispatchGatewayErrorKind;

    static DispatchGatewayError http(int status, const QString& body) {
        return {Kind::http, status, body};
    }
    static DispatchGatewayError notSignedIn() { return {Kind::notSignedIn, std::nullopt, {}}; }
    static DispatchGatewayError malformedResponse(const QString& message) {
        return {Kind::malformedResponse, std::nullopt, message};
    }

    // The sentence the user sees; an http error shows its body as carried.
    QString description() const;

private:
    DispatchGatewayError(Kind kind, std::optional<int> status, const QString& text)
        : ServiceReplyError("Dispatch gateway failed", kind, status, text) {}
};

} // namespace pelicarte
