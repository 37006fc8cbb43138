#pragma once

#include "PelicarteKit/account/GatewayClientLifecycle.h"
#include "PelicarteKit/account/GatewayKeyIssuing.h"
#include "PelicarteKit/account/GatewayStoredState.h"

#include <QString>

#include <optional>

namespace pelicarte {

// What the signed-in state keeps across launches: the gateway key, the identity cookie and the
// client instance's generations. A load that fails answers nothing; a change that could not be
// stored answers false or nothing, except that one meeting a keyring left locked (its unlock prompt
// dismissed) throws SecretStoreError::locked(). Any call may block on that prompt: callers on the
// GUI thread run them on a worker thread.
class GatewayCredentialStoring {
public:
    virtual ~GatewayCredentialStoring() = default;

    // What the start restores, in one read; it may block on a keyring's unlock prompt, so it is
    // called off the GUI thread. Throws the secret store's error when the store cannot be read
    // (SecretStoreError::isLocked() when the keyring stayed locked).
    virtual GatewayStoredState loadStoredState() = 0;

    // A key that is present and not empty.
    virtual std::optional<QString> loadApiKey() = 0;
    virtual std::optional<QString> loadUserId() = 0;
    virtual std::optional<QString> loadKeyId() = 0;
    // A cookie that is present and not empty.
    virtual std::optional<QString> loadSessionCookie() = 0;
    // The sign-out still to be confirmed with the identity service, if any.
    virtual std::optional<GatewayClientLifecycle> loadPendingSignOut() = 0;

    // Raises and stores the generation a mint runs under.
    virtual std::optional<GatewayClientLifecycle> prepareClientLifecycle() = 0;
    // Raises the generation, drops the key and marks the sign-out pending.
    virtual std::optional<GatewayClientLifecycle> preparePendingSignOut() = 0;
    // Ends the pending sign-out of that generation, dropping its cookie; false when another is
    // pending now.
    virtual bool completePendingSignOut(qint64 generation) = 0;

    virtual bool saveGatewayKey(const GatewayKeyIssuing::MintResult& result) = 0;
    virtual void clearGatewayCredential() = 0;
    // False for an empty cookie.
    virtual bool saveSessionCookie(const QString& cookie) = 0;
    virtual void clearSessionCookie() = 0;
};

} // namespace pelicarte
