/*
 * Decides whether a failed attach should arm recovery. The SSHError overload settles the specific
 * kinds itself and hands only the kind "other" to the text overload, which classifies the message
 * through ConnectionDiagnostics and, if that yields no specific category, looks for known phrases.
 */
#include "PelicarteCore/policy/StartupAttachRecoveryPolicy.h"

#include "PelicarteCore/diagnostics/ConnectionDiagnostics.h"
#include "PelicarteCore/ssh/SSHError.h"

namespace pelicarte {

bool StartupAttachRecoveryPolicy::shouldArmRecovery(const SSHError& error) {
    switch (error.kind()) {
    case SSHError::Kind::unreachable:
    case SSHError::Kind::channelClosed:
        return true;
    case SSHError::Kind::other:
        return shouldArmRecovery(error.text());
    // A kind missing from this switch would also end at the false below, so a new one needs a
    // deliberate place here.
    case SSHError::Kind::authenticationFailed:
    case SSHError::Kind::hostKeyMismatch:
    case SSHError::Kind::hostKeyUnknown:
    case SSHError::Kind::remoteCommandFailed:
    case SSHError::Kind::sessionGone:
    case SSHError::Kind::abandonedAfterQuarantine:
        break;
    }
    return false;
}

bool StartupAttachRecoveryPolicy::shouldArmRecovery(const QString& rawMessage) {
    switch (ConnectionDiagnostics::translate(rawMessage).category) {
    case ConnectionFailureCategory::unreachable:
    case ConnectionFailureCategory::timeoutDuringHandshake:
        return true;
    case ConnectionFailureCategory::other:
        // The last two phrases differ only in the apostrophe, straight or typographic, which
        // contains() tells apart even when it ignores case.
        for (const char* phrase :
             {"ssh exited with status 255", "no response from the server",
              "couldn't open the remote terminal", "couldn\u2019t open the remote terminal"}) {
            if (rawMessage.contains(QString::fromUtf8(phrase), Qt::CaseInsensitive))
                return true;
        }
        return false;
    case ConnectionFailureCategory::authenticationFailed:
    case ConnectionFailureCategory::hostKeyMismatch:
    case ConnectionFailureCategory::hostKeyUnknown:
    case ConnectionFailureCategory::remoteCommandFailed:
        break;
    }
    return false;
}

} // namespace pelicarte
