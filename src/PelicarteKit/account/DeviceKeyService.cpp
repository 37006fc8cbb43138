#include "PelicarteKit/account/DeviceKeyService.h"

#include "PelicarteKit/account/SecretStoreWarnings.h"

#include "PelicarteCore/ssh/DeviceKey.h"

namespace pelicarte {

namespace {

const QString deviceKeyComment = QStringLiteral("Pelicarte@device");

// The secret store's key, or a new one; a new key is saved unless the stored item could not be
// read, since it may still hold the real key.
Ed25519PrivateKey recoveredKey(SecretStoring& secretStore) {
    bool readFailed = false;
    try {
        if (const auto stored = secretStore.load(DeviceKey::secretStoreAccount))
            if (auto key = Ed25519PrivateKey::fromRawRepresentation(*stored))
                return *key;
    } catch (const std::exception&) {
        readFailed = true;
    }
    Ed25519PrivateKey key = Ed25519PrivateKey::generate();
    if (!readFailed) {
        try {
            secretStore.save(key.rawRepresentation(), DeviceKey::secretStoreAccount);
        } catch (const std::exception&) {
        }
    }
    return key;
}

} // namespace

DeviceKeyService::DeviceKeyService(Sources sources)
    : m_sources(std::move(sources)), m_publicKeyOpenSSH(m_sources.model, {}) {}

void DeviceKeyService::ensureDeviceKey() {
    SecretStoring& secretStore = *m_sources.secretStore;
    std::optional<QString> failure;
    std::optional<Ed25519PrivateKey> key;
    try {
        const std::unique_ptr<DeviceKeyFileStoring> file = m_sources.fileStore();
        key = DeviceKey::ensureExists(secretStore, *file);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
        key = recoveredKey(secretStore);
    }
    m_publicKeyOpenSSH.set(DeviceKey::publicKeyOpenSSHString(*key, deviceKeyComment));
    if (failure)
        m_sources.warnings->reportSecretStorePersistenceFailure(*failure);
}

} // namespace pelicarte
