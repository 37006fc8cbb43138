/*
 * Turns a web-engine load error into one of the older URL-loading codes, and that code into the
 * sentence the user reads. An error is first looked up in a fixed table, then tested against the
 * certificate range; one that matches neither keeps its own number under the other domain. The
 * message function switches on the translated code alone, so engines that report different numbers
 * for the same trouble share one text.
 */
#include "PelicarteKit/account/LoginPageFailure.h"

#include <QHash>

namespace pelicarte {

namespace {

// Web-engine (Chromium net) error codes and the URL-loading code each one means.
int urlLoadingCode(int engineCode) {
    // Several engine codes may share one result: -102, -104 and -109 all become -1004. No entry
    // may map to 0, because fromEngineError reads 0 as "no translation".
    static const QHash<int, int> codes{
        {-3, -999},    // aborted
        {-106, -1009}, // internet disconnected
        {-7, -1001},   // timed out
        {-118, -1001}, // connection timed out
        {-105, -1003}, // name not resolved
        {-137, -1006}, // name resolution failed
        {-102, -1004}, // connection refused
        {-104, -1004}, // connection failed
        {-109, -1004}, // address unreachable
        {-100, -1005}, // connection closed
        {-101, -1005}, // connection reset
        {-103, -1005}, // connection aborted
        {-21, -1005},  // network changed
        {-107, -1200}, // SSL protocol error
        {-200, -1202}, // certificate name mismatch
        {-201, -1201}, // certificate date invalid
        {-202, -1203}, // certificate authority invalid
        {-301, -1002}, // disallowed URL scheme
        {-302, -1002}, // unknown URL scheme
    };
    // The exact lookup has to come before the range test: -201 is found here and gives -1201,
    // while the range below would turn it into -1202.
    if (const auto it = codes.constFind(engineCode); it != codes.constEnd())
        return *it;
    // Covers -200 down to -299, so -207 gives -1202 and -300 falls through to 0.
    if (engineCode <= -200 && engineCode > -300)
        return -1202; // any other certificate error: untrusted
    return 0;
}

} // namespace

std::optional<LoginPageFailure> LoginPageFailure::fromEngineError(bool isHttpStatus, int engineCode,
                                                                  const QString& description) {
    if (isHttpStatus)
        return std::nullopt;
    const int code = urlLoadingCode(engineCode);
    // The engine's number and description are kept here, as the general message can still quote
    // the description.
    if (code == 0)
        return LoginPageFailure{Domain::other, engineCode, description};
    return LoginPageFailure{Domain::urlLoading, code, description};
}

bool shouldShowLoginPageFailure(const LoginPageFailure& failure) {
    // The domain is compared too, because codes under the other domain are engine numbers and not
    // on the same scale. An engine code of -3 becomes -999 and is the case held back.
    return !(failure.domain == LoginPageFailure::Domain::urlLoading &&
             failure.code == LoginPageFailure::cancelledCode);
}

QString loginPageFailureMessage(const LoginPageFailure& failure) {
    // A URL-loading code without a case, such as -1002 for a disallowed scheme, leaves the switch
    // and gets the general text below.
    if (failure.domain == LoginPageFailure::Domain::urlLoading) {
        switch (failure.code) {
        case -1009:
            return QStringLiteral("You appear to be offline. Check your internet connection, "
                                  "then tap Try Again.");
        case -1001:
            return QStringLiteral("The sign-in page took too long to load. Check your connection "
                                  "(or VPN), then tap Try Again.");
        case -1003:
        case -1006:
            return QStringLiteral("Couldn't reach the Norvanta sign-in server — its address "
                                  "didn't resolve. This is often a VPN, proxy, or DNS issue. Try "
                                  "again, or turn off your VPN and retry.");
        case -1004:
        case -1005:
            return QStringLiteral("Couldn't connect to the Norvanta sign-in server. It may be "
                                  "briefly unavailable, or a firewall or proxy is blocking it. "
                                  "Try Again in a moment.");
        case -1200:
        case -1201:
        case -1202:
        case -1203:
        case -1204:
            return QStringLiteral("Couldn't make a secure connection to the sign-in server — a "
                                  "proxy or network filter may be interfering. Try Again, "
                                  "ideally on a different network.");
        default:
            break;
        }
    }
    // Without this branch an empty description would leave a colon followed directly by a full
    // stop.
    if (failure.description.isEmpty())
        return QStringLiteral("Couldn't load the Norvanta sign-in page. Check your internet "
                              "connection or VPN, then tap Try Again.");
    return QStringLiteral("Couldn't load the Norvanta sign-in page: ") + failure.description +
           QStringLiteral(". Check your internet connection or VPN, then tap Try Again.");
}

} // namespace pelicarte
