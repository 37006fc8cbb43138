/*
 * Turns a quarantine reason into text, adding the errno only for the two failed-signal kinds.
 */
#include "PelicarteCore/process/SystemCommandQuarantineReason.h"

namespace pelicarte {

QString SystemCommandQuarantineReason::textForm() const {
    const auto withError = [this](const char* name) {
        return QString::fromLatin1(name) + QLatin1Char('(') + QString::number(error) +
               QLatin1Char(')');
    };
    switch (kind) {
    case Kind::terminateSignalFailed:
        return withError("terminateSignalFailed");
    case Kind::killSignalFailed:
        return withError("killSignalFailed");
    case Kind::exitNotObservedAfterAlreadyExited:
        return QStringLiteral("exitNotObservedAfterAlreadyExited");
    // Shares the return after the switch, which also gives a value outside the enumeration a text,
    // so no path ends without a result.
    case Kind::exitNotObservedAfterKill:
        break;
    }
    return QStringLiteral("exitNotObservedAfterKill");
}

} // namespace pelicarte
