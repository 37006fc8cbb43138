#pragma once

#include "PelicarteKit/account/GatewayCredentialStoring.h"

#include <QStringList>

namespace pelicarte::testing {

// An in-memory credential store that records its changes by name. It holds nothing at first,
// prepares every mint and refuses to prepare a sign-out, as a store that was never written would.
class FakeGatewayCredentials final : public GatewayCredentialStoring {
public:
    GatewayStoredState loadStoredState() override;
    std::optional<QString> loadApiKey() override { return apiKey; }
    std::optional<QString> loadUserId() override { return userId; }
    std::optional<QString> loadKeyId() override { return keyId; }
    std::optional<QString> loadSessionCookie() override { return sessionCookie; }
    std::optional<GatewayClientLifecycle> loadPendingSignOut() override { return pendingSignOut; }
    std::optional<GatewayClientLifecycle> prepareClientLifecycle() override;
    std::optional<GatewayClientLifecycle> preparePendingSignOut() override;
    bool completePendingSignOut(qint64 generation) override;
    bool saveGatewayKey(const GatewayKeyIssuing::MintResult& result) override;
    void clearGatewayCredential() override;
    bool saveSessionCookie(const QString& cookie) override;
    void clearSessionCookie() override;

    std::optional<QString> apiKey;
    std::optional<QString> userId;
    std::optional<QString> keyId;
    std::optional<QString> sessionCookie;
    std::optional<GatewayClientLifecycle> pendingSignOut;
    // What a mint and a sign-out are prepared with; none as when they cannot be stored.
    std::optional<GatewayClientLifecycle> mintLifecycle =
        GatewayClientLifecycle{QStringLiteral("pelicarte-test-installation"), 1};
    std::optional<GatewayClientLifecycle> signOutLifecycle;
    QStringList changes;
};

} // namespace pelicarte::testing
