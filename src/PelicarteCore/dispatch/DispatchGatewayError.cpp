/*
 * Turns each kind of gateway failure into the sentence the user sees. Only http appends the
 * carried text; the detail of a malformed reply stays out of the message.
 */
#include "PelicarteCore/dispatch/DispatchGatewayError.h"

namespace pelicarte {

QString DispatchGatewayError::description() const {
    switch (kind()) {
    case Kind::http:
        return QStringLiteral("The routing model couldn't be reached (HTTP %1). ")
                   .arg(status().value_or(0)) +
               text();
    case Kind::notSignedIn:
        return QStringLiteral(
            "Sign in to Norvanta first \u2014 the router needs your account to run the model.");
    case Kind::malformedResponse:
        return QStringLiteral("The routing model returned something unexpected.");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

} // namespace pelicarte
