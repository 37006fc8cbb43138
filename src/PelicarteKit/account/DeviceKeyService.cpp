#include "PelicarteKit/account/DeviceKeyService.h"

#include "PelicarteKit/account/SecretStoreWarnings.h"

#include "PelicarteCore/concurrency/BlockingCall.h"
#include "PelicarteCore/ssh/DeviceKey.h"
#include "PelicarteCore/ssh/DeviceKeyFileOpening.h"

#include <QPointer>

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

struct Ensured {
    Ed25519PrivateKey key;
    std::optional<QString> failure;
};

// Without a file store, `fileFailure` says why.
Ensured ensuredKey(SecretStoring& secretStore, DeviceKeyFileStoring* file,
                   const std::optional<QString>& fileFailure) {
    if (!file)
        return {recoveredKey(secretStore), fileFailure};
    try {
        return {DeviceKey::ensureExists(secretStore, *file), std::nullopt};
    } catch (const std::exception& error) {
        return {recoveredKey(secretStore), QString::fromUtf8(error.what())};
    }
}

} // namespace

DeviceKeyService::DeviceKeyService(Sources sources)
    : m_sources(std::move(sources)), m_publicKeyOpenSSH(m_sources.model, {}) {}

QCoro::Task<> DeviceKeyService::ensureDeviceKey() {
    // One at a time (each window's start asks): two could each make a new key.
    if (std::exchange(m_ensuring, true))
        co_return;
    // The service lives as long as the model.
    const QPointer<QObject> model(m_sources.model);
    // The file store is opened here: its opener belongs to the model, which the work may outlive.
    std::shared_ptr<DeviceKeyFileStoring> file;
    std::optional<QString> fileFailure;
    try {
        file = m_sources.fileStore.open();
    } catch (const std::exception& error) {
        fileFailure = QString::fromUtf8(error.what());
    }
    auto ensuring = awaitBlockingCall([secretStore = m_sources.secretStore, file, fileFailure] {
        return ensuredKey(*secretStore, file.get(), fileFailure);
    });
    const Ensured ensured = co_await std::move(ensuring);
    if (!model)
        co_return;
    m_ensuring = false;
    m_publicKeyOpenSSH.set(DeviceKey::publicKeyOpenSSHString(ensured.key, deviceKeyComment));
    if (ensured.failure)
        m_sources.warnings.reportSecretStorePersistenceFailure(*ensured.failure);
}

} // namespace pelicarte
