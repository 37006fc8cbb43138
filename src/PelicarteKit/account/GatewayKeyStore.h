#pragma once

#include "PelicarteCore/persistence/SecretStoreError.h"
#include "PelicarteCore/persistence/SecretStoring.h"
#include "PelicarteKit/account/GatewayClientLifecycle.h"
#include "PelicarteKit/account/GatewayCredentialRecord.h"
#include "PelicarteKit/account/GatewayCredentialStoring.h"

#include <QSettings>

#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

// The signed-in state's one secret store record (account "gateway_credential_v2" of service
// "com.norvanta.pelicarte"), built once from the older layout of separate items and settings.
// Every change is load, modify, persist; one change at a time (callers take turns), on any thread.
//
// A secret store that cannot be read is not an empty secret store: only a missing item or text that
// does not decode builds a new record. After a read error nothing is written, so a locked keyring
// never loses the stored record; a change that finds the keyring left locked throws
// SecretStoreError::locked() rather than answer false, so that the feature can say so.
class GatewayKeyStore : public GatewayCredentialStoring {
public:
    static constexpr const char* service = "com.norvanta.pelicarte";
    static constexpr const char* recordAccount = "gateway_credential_v2";
    static constexpr const char* legacyKeyAccount = "ai_gateway_api_key";
    static constexpr const char* legacyCookieAccount = "norvanta_session_cookie";
    static constexpr const char* legacyKeyIdKey = "norvanta.pelicarte.gateway.keyId";
    static constexpr const char* legacyUserIdKey = "norvanta.pelicarte.gateway.userId";
    static constexpr const char* legacyInstanceIdKey =
        "norvanta.pelicarte.gateway.clientInstanceId";
    static constexpr const char* legacyGenerationKey =
        "norvanta.pelicarte.gateway.clientInstanceGeneration";

    GatewayKeyStore(std::shared_ptr<SecretStoring> secretStore,
                    std::shared_ptr<QSettings> defaults);
    // The Secret Service under the service above and the application's settings.
    static GatewayKeyStore production();

    // The item's text; nothing when it is missing, not UTF-8, or the secret store failed.
    std::optional<QString> readSecret(const QString& account) const;
    // True when the item now holds the text; a failure goes to the system log with its status.
    bool writeSecret(const QString& text, const QString& account) const;
    void deleteSecret(const QString& account) const;

    // Never fails: after a secret store read error the record returned is not stored.
    GatewayCredentialRecord loadCredentialRecord() const;
    // True when the record was written and read back unchanged.
    bool persistCredentialRecord(const GatewayCredentialRecord& record) const;
    // Loads, changes and persists the record; false, writing nothing, when it could not be read
    // (throwing when the keyring stayed locked).
    bool updateCredentialRecord(const std::function<void(GatewayCredentialRecord&)>& change) const;

    // The signed-in state's loads and changes, each over the record.
    GatewayStoredState loadStoredState() override;
    std::optional<QString> loadApiKey() override;
    std::optional<QString> loadUserId() override;
    std::optional<QString> loadKeyId() override;
    std::optional<QString> loadSessionCookie() override;
    std::optional<GatewayClientLifecycle> loadPendingSignOut() override;
    // Raises and stores the generation; nothing when it could not be stored.
    std::optional<GatewayClientLifecycle> prepareClientLifecycle() override;
    // Raises the generation, drops the key fields and marks the sign-out pending.
    std::optional<GatewayClientLifecycle> preparePendingSignOut() override;
    bool completePendingSignOut(qint64 generation) override;
    bool saveGatewayKey(const GatewayKeyIssuing::MintResult& result) override;
    void clearGatewayCredential() override;
    bool saveSessionCookie(const QString& cookie) override;
    void clearSessionCookie() override;

private:
    enum class ReadState { found, missing, failed };
    struct Read {
        ReadState state;
        QString text;
        std::optional<SecretStoreError> error;
    };

    Read read(const QString& account) const;
    // The stored record, or one built from the older layout; nothing after a read error, which
    // goes to `failure` when given.
    std::optional<GatewayCredentialRecord>
    loadStoredRecord(std::optional<SecretStoreError>* failure = nullptr) const;
    // Keeps the first read error in `failure`.
    GatewayCredentialRecord buildFromOlderLayout(std::optional<SecretStoreError>& failure) const;
    void removeOlderLayout() const;
    // The record a change starts from; nothing after a read error, which throws when locked.
    std::optional<GatewayCredentialRecord> recordToChange() const;
    std::optional<GatewayClientLifecycle>
    raiseGeneration(const std::function<void(GatewayCredentialRecord&)>& alsoChange) const;

    std::shared_ptr<SecretStoring> m_secretStore;
    std::shared_ptr<QSettings> m_defaults;
};

} // namespace pelicarte
