/*
 * Keeps the signed-in state as one JSON record in the secret store and lets callers read or change
 * single fields of it. The loads go through loadStoredRecord, which falls back to the older
 * separate items and settings and moves them into the record once. Changes go through
 * updateCredentialRecord or raiseGeneration, which load the record, alter it in memory and write
 * it back whole. No lock guards that sequence, so two changes at once could lose one;
 * GatewaySession gives each its turn. A failed read ends a change before anything is written.
 */
#include "PelicarteKit/account/GatewayKeyStore.h"

#include "PelicarteCore/persistence/SecretStore.h"

#include <QStringDecoder>

#include <limits>
#include <syslog.h>

namespace pelicarte {

namespace {

// Decodes without accepting replacement characters: bytes that are not UTF-8 count as no text,
// which read reports as missing, so a new record may take their place.
std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Tells an unset key from one set to an empty string, which comes back as empty text.
std::optional<QString> settingText(const QSettings& settings, const char* key) {
    const QVariant value = settings.value(QLatin1String(key));
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

std::optional<QString> nonEmpty(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? text : std::nullopt;
}

} // namespace

GatewayKeyStore::GatewayKeyStore(std::shared_ptr<SecretStoring> secretStore,
                                 std::shared_ptr<QSettings> defaults)
    : m_secretStore(std::move(secretStore)), m_defaults(std::move(defaults)) {}

GatewayKeyStore GatewayKeyStore::production() {
    return GatewayKeyStore(
        std::make_shared<SecretStore>(QLatin1String(service)),
        std::make_shared<QSettings>(QStringLiteral("Pelicarte"), QStringLiteral("Pelicarte")));
}

GatewayKeyStore::Read GatewayKeyStore::read(const QString& account) const {
    try {
        const auto bytes = m_secretStore->load(account);
        if (!bytes)
            return {ReadState::missing, {}, std::nullopt};
        const auto text = strictUtf8(*bytes);
        if (!text)
            return {ReadState::missing, {}, std::nullopt};
        return {ReadState::found, *text, std::nullopt};
    } catch (const SecretStoreError& error) {
        return {ReadState::failed, {}, error};
    }
}

std::optional<QString> GatewayKeyStore::readSecret(const QString& account) const {
    const Read result = read(account);
    if (result.state != ReadState::found)
        return std::nullopt;
    return result.text;
}

bool GatewayKeyStore::writeSecret(const QString& text, const QString& account) const {
    try {
        m_secretStore->save(text.toUtf8(), account);
        return true;
    } catch (const SecretStoreError& error) {
        syslog(LOG_ERR, "[Pelicarte] Keychain write failed: status=%d", error.status());
        return false;
    }
}

void GatewayKeyStore::deleteSecret(const QString& account) const {
    try {
        m_secretStore->remove(account);
    } catch (const SecretStoreError&) {
        // Deleting is best effort: a leftover older item is read again and deleted next time.
    }
}

bool GatewayKeyStore::persistCredentialRecord(const GatewayCredentialRecord& record) const {
    const QString text = QString::fromUtf8(record.toJson());
    const QString account = QLatin1String(recordAccount);
    if (!writeSecret(text, account))
        return false;
    // A save that raised no error is not taken as proof. The item is read again and must equal the
    // text written, since loadStoredRecord deletes the older copy on the strength of this answer.
    const auto readBack = readSecret(account);
    return readBack && *readBack == text;
}

GatewayCredentialRecord
GatewayKeyStore::buildFromOlderLayout(std::optional<SecretStoreError>& failure) const {
    const auto olderSecret = [&](const char* account) -> std::optional<QString> {
        const Read result = read(QLatin1String(account));
        // A read without an error leaves this unset, and an error from the key item is not
        // replaced by the result of the cookie item.
        if (!failure)
            failure = result.error;
        return result.state == ReadState::found ? std::optional(result.text) : std::nullopt;
    };
    GatewayCredentialRecord record;
    record.clientInstanceId = settingText(*m_defaults, legacyInstanceIdKey)
                                  .value_or(GatewayCredentialRecord::newClientInstanceId());
    record.apiKey = olderSecret(legacyKeyAccount);
    record.keyId = settingText(*m_defaults, legacyKeyIdKey);
    record.userId = settingText(*m_defaults, legacyUserIdKey);
    record.sessionCookie = olderSecret(legacyCookieAccount);
    // An unset generation counts as 0, so the first raise gives 1.
    record.generation = m_defaults->value(QLatin1String(legacyGenerationKey), 0).toLongLong();
    return record;
}

void GatewayKeyStore::removeOlderLayout() const {
    deleteSecret(QLatin1String(legacyKeyAccount));
    deleteSecret(QLatin1String(legacyCookieAccount));
    for (const char* key :
         {legacyKeyIdKey, legacyUserIdKey, legacyInstanceIdKey, legacyGenerationKey})
        m_defaults->remove(QLatin1String(key));
    // Writes the removals out now rather than at a later pass of the event loop.
    m_defaults->sync();
}

std::optional<GatewayCredentialRecord>
GatewayKeyStore::loadStoredRecord(std::optional<SecretStoreError>* failure) const {
    std::optional<SecretStoreError> error;
    const Read stored = read(QLatin1String(recordAccount));
    if (stored.state == ReadState::failed) {
        if (failure)
            *failure = stored.error;
        return std::nullopt;
    }
    if (stored.state == ReadState::found)
        if (auto record = GatewayCredentialRecord::fromJson(stored.text.toUtf8()))
            return record;
    // Reached when the item is missing or does not decode. With no older layout either, this gives
    // an empty record with a new instance id, which is stored like a migrated one.
    GatewayCredentialRecord record = buildFromOlderLayout(error);
    if (error) {
        if (failure)
            *failure = error;
        return std::nullopt;
    }
    // The older items go only once the record is known to be stored. Otherwise they stay as the
    // source for the next load, and this call still returns the record.
    if (persistCredentialRecord(record))
        removeOlderLayout();
    return record;
}

GatewayCredentialRecord GatewayKeyStore::loadCredentialRecord() const {
    if (auto record = loadStoredRecord())
        return *record;
    std::optional<SecretStoreError> failure;
    return buildFromOlderLayout(failure);
}

GatewayStoredState GatewayKeyStore::loadStoredState() {
    std::optional<SecretStoreError> failure;
    const std::optional<GatewayCredentialRecord> record = loadStoredRecord(&failure);
    // Each path of loadStoredRecord that returns nothing also fills failure, so the -1 is only a
    // fallback for value_or.
    if (!record)
        throw failure.value_or(SecretStoreError(-1));
    std::optional<GatewayClientLifecycle> pendingSignOut;
    if (record->pendingSignOutGeneration)
        pendingSignOut =
            GatewayClientLifecycle{record->clientInstanceId, *record->pendingSignOutGeneration};
    return {.apiKey = nonEmpty(record->apiKey),
            .userId = record->userId,
            .sessionCookie = nonEmpty(record->sessionCookie),
            .pendingSignOut = pendingSignOut};
}

std::optional<GatewayCredentialRecord> GatewayKeyStore::recordToChange() const {
    std::optional<SecretStoreError> failure;
    auto record = loadStoredRecord(&failure);
    if (failure && failure->isLocked())
        throw *failure;
    return record;
}

bool GatewayKeyStore::updateCredentialRecord(
    const std::function<void(GatewayCredentialRecord&)>& change) const {
    auto record = recordToChange();
    if (!record)
        return false;
    change(*record);
    return persistCredentialRecord(*record);
}

std::optional<GatewayClientLifecycle> GatewayKeyStore::raiseGeneration(
    const std::function<void(GatewayCredentialRecord&)>& alsoChange) const {
    auto record = recordToChange();
    // At the largest value a raise would overflow, so it is refused and nothing is written.
    if (!record || record->generation == std::numeric_limits<qint64>::max())
        return std::nullopt;
    // A negative stored value restarts at 1, as max(-4, 0) + 1 = 1, while 7 becomes 8.
    record->generation = std::max<qint64>(record->generation, 0) + 1;
    // Runs after the raise, because preparePendingSignOut copies the new generation into its
    // pending mark.
    alsoChange(*record);
    if (!persistCredentialRecord(*record))
        return std::nullopt;
    return GatewayClientLifecycle{record->clientInstanceId, record->generation};
}

std::optional<GatewayClientLifecycle> GatewayKeyStore::prepareClientLifecycle() {
    return raiseGeneration([](GatewayCredentialRecord&) {});
}

std::optional<GatewayClientLifecycle> GatewayKeyStore::preparePendingSignOut() {
    return raiseGeneration([](GatewayCredentialRecord& record) {
        // The cookie stays in the record, because the revocation request carries it and may be
        // sent only at the next launch. With generation 7 stored, both the generation and the
        // pending mark become 8.
        record.apiKey.reset();
        record.keyId.reset();
        record.userId.reset();
        record.pendingSignOutGeneration = record.generation;
    });
}

std::optional<QString> GatewayKeyStore::loadApiKey() {
    return nonEmpty(loadCredentialRecord().apiKey);
}

std::optional<QString> GatewayKeyStore::loadUserId() {
    return loadCredentialRecord().userId;
}

std::optional<QString> GatewayKeyStore::loadKeyId() {
    return loadCredentialRecord().keyId;
}

std::optional<QString> GatewayKeyStore::loadSessionCookie() {
    return nonEmpty(loadCredentialRecord().sessionCookie);
}

std::optional<GatewayClientLifecycle> GatewayKeyStore::loadPendingSignOut() {
    const GatewayCredentialRecord record = loadCredentialRecord();
    if (!record.pendingSignOutGeneration)
        return std::nullopt;
    return GatewayClientLifecycle{record.clientInstanceId, *record.pendingSignOutGeneration};
}

bool GatewayKeyStore::completePendingSignOut(qint64 generation) {
    // An optional without a value differs from any number, so having no pending sign-out answers
    // false too.
    if (loadCredentialRecord().pendingSignOutGeneration != generation)
        return false;
    return updateCredentialRecord([generation](GatewayCredentialRecord& stored) {
        stored.pendingSignOutGeneration.reset();
        // The cookie goes only when no newer generation was prepared. With 8 pending and 8 stored
        // it is dropped; if a mint has since raised the record to 9, the cookie may belong to that
        // sign-in and stays.
        if (stored.generation == generation)
            stored.sessionCookie.reset();
    });
}

bool GatewayKeyStore::saveGatewayKey(const GatewayKeyIssuing::MintResult& result) {
    return updateCredentialRecord([&result](GatewayCredentialRecord& record) {
        record.apiKey = result.apiKey;
        record.keyId = result.keyId;
        record.userId = result.userId;
        // A new key supersedes the sign-out. Left pending, it would be submitted at the next
        // launch with the cookie of the new sign-in.
        record.pendingSignOutGeneration.reset();
    });
}

void GatewayKeyStore::clearGatewayCredential() {
    updateCredentialRecord([](GatewayCredentialRecord& record) {
        record.apiKey.reset();
        record.keyId.reset();
        record.userId.reset();
    });
}

bool GatewayKeyStore::saveSessionCookie(const QString& cookie) {
    if (cookie.isEmpty())
        return false;
    return updateCredentialRecord(
        [&cookie](GatewayCredentialRecord& record) { record.sessionCookie = cookie; });
}

void GatewayKeyStore::clearSessionCookie() {
    updateCredentialRecord([](GatewayCredentialRecord& record) { record.sessionCookie.reset(); });
}

} // namespace pelicarte
