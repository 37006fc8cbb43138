/*
 * Plays the credential store over plain optional fields that a test can also read and set
 * directly. Calls that prepare, save or clear something append their name to changes, which so
 * shows their order; loads leave no trace there.
 */
#include "support/model/FakeGatewayCredentials.h"

namespace pelicarte::testing {

GatewayStoredState FakeGatewayCredentials::loadStoredState() {
    return {.apiKey = apiKey,
            .userId = userId,
            .sessionCookie = sessionCookie,
            .pendingSignOut = pendingSignOut};
}

std::optional<GatewayClientLifecycle> FakeGatewayCredentials::prepareClientLifecycle() {
    changes.append(QStringLiteral("prepareClientLifecycle"));
    return mintLifecycle;
}

std::optional<GatewayClientLifecycle> FakeGatewayCredentials::preparePendingSignOut() {
    changes.append(QStringLiteral("preparePendingSignOut"));
    // Without a signOutLifecycle the caller gets nullopt and a sign-out already pending stays as
    // it was.
    if (signOutLifecycle)
        pendingSignOut = signOutLifecycle;
    return signOutLifecycle;
}

bool FakeGatewayCredentials::completePendingSignOut(qint64 generation) {
    // The generation is recorded but not compared: completing 1 also clears a pending sign-out of
    // generation 2.
    changes.append(QStringLiteral("completePendingSignOut %1").arg(generation));
    pendingSignOut.reset();
    return true;
}

bool FakeGatewayCredentials::saveGatewayKey(const GatewayKeyIssuing::MintResult& result) {
    changes.append(QStringLiteral("saveGatewayKey"));
    apiKey = result.apiKey;
    keyId = result.keyId;
    userId = result.userId;
    return true;
}

// Clears the key with its ids only; the session cookie and a pending sign-out stay.
void FakeGatewayCredentials::clearGatewayCredential() {
    changes.append(QStringLiteral("clearGatewayCredential"));
    apiKey.reset();
    keyId.reset();
    userId.reset();
}

bool FakeGatewayCredentials::saveSessionCookie(const QString& cookie) {
    changes.append(QStringLiteral("saveSessionCookie"));
    sessionCookie = cookie;
    return true;
}

void FakeGatewayCredentials::clearSessionCookie() {
    changes.append(QStringLiteral("clearSessionCookie"));
    sessionCookie.reset();
}

} // namespace pelicarte::testing
