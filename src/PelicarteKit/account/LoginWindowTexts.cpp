/*
 * Picks the sign-in window's texts from the session's state, with expiry taking precedence over
 * any status message.
 */
#include "PelicarteKit/account/LoginWindowTexts.h"

namespace pelicarte {

QString loginWindowFooterText(const QString& statusMessage, bool sessionExpired) {
    if (sessionExpired)
        return QStringLiteral("Your session expired — sign in again to continue.");
    if (!statusMessage.isEmpty())
        return statusMessage;
    return QStringLiteral("Sign in to enable steering and AI features");
}

QString mintFailureOverlayMessage(const QString& statusMessage, bool needsFreshSignIn) {
    if (needsFreshSignIn)
        return QStringLiteral("Your Norvanta Identity session expired. Sign in again to continue.");
    // Progress texts would contradict a failure card, so these two, like a blank status, give way
    // to the general sentence. Both must match the session's wording exactly, including the single
    // ellipsis character.
    const QString trimmed = statusMessage.trimmed();
    if (!trimmed.isEmpty() && trimmed != QStringLiteral("Signing in…") &&
        trimmed != QStringLiteral("Signed in."))
        return trimmed;
    return QStringLiteral(
        "You signed in, but we couldn't finish connecting your account. Tap Try again.");
}

QString mintFailureButtonTitle(bool needsFreshSignIn) {
    return needsFreshSignIn ? QStringLiteral("Sign in again") : QStringLiteral("Try again");
}

} // namespace pelicarte
