#include "PelicarteCore/ssh/DeviceKey.h"

#include "PelicarteCore/ssh/TrustOnFirstUseHostKeyValidator.h"

#include <QRegularExpression>

#include <stdexcept>

namespace pelicarte::DeviceKey {

namespace {

template <typename Save> void bestEffort(Save save) {
    try {
        save();
    } catch (const std::exception&) {
    }
}

} // namespace

// An unreadable file counts as holding nothing: the secret store or a new key replaces it.
std::optional<Ed25519PrivateKey> fromFile(DeviceKeyFileStoring& fileStore) {
    try {
        if (const std::optional<QByteArray> bytes = fileStore.load())
            return Ed25519PrivateKey::fromRawRepresentation(*bytes);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

Ed25519PrivateKey ensureExists(SecretStoring& secretStore, DeviceKeyFileStoring& fileStore) {
    if (const auto fileCopy = fromFile(fileStore))
        return *fileCopy;
    std::optional<QByteArray> stored;
    bool secretStoreRead = true;
    try {
        stored = secretStore.load(secretStoreAccount);
    } catch (const std::exception&) {
        secretStoreRead = false;
    }
    if (const auto fromSecretStore =
            stored ? Ed25519PrivateKey::fromRawRepresentation(*stored) : std::nullopt) {
        bestEffort([&] { fileStore.save(fromSecretStore->rawRepresentation()); });
        return *fromSecretStore;
    }
    // The file alone keeps the new key when no secret store answers; an item that could not be read
    // may still hold an older key that servers know, so nothing is saved over it.
    const Ed25519PrivateKey key = Ed25519PrivateKey::generate();
    fileStore.save(key.rawRepresentation());
    if (secretStoreRead)
        bestEffort([&] { secretStore.save(key.rawRepresentation(), secretStoreAccount); });
    return key;
}

Ed25519PrivateKey ensureExists(SecretStoring& secretStore) {
    if (const std::optional<QByteArray> stored = secretStore.load(secretStoreAccount)) {
        if (const auto key = Ed25519PrivateKey::fromRawRepresentation(*stored))
            return *key;
        throw std::runtime_error("the keychain holds a device key that is not a valid key");
    }
    const Ed25519PrivateKey key = Ed25519PrivateKey::generate();
    secretStore.save(key.rawRepresentation(), secretStoreAccount);
    return key;
}

QString publicKeyOpenSSHString(const Ed25519PrivateKey& privateKey, const QString& comment) {
    return QStringLiteral("ssh-ed25519 ") +
           QString::fromLatin1(privateKey.publicKeyBlob().toBase64()) + QLatin1Char(' ') + comment;
}

std::optional<QString> fingerprintSHA256(const QString& openSSHPublicKeyLine) {
    static const QRegularExpression separators(QStringLiteral("[ \t]+"));
    const QStringList pieces = openSSHPublicKeyLine.split(separators, Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(pieces[1].toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return TrustOnFirstUseHostKeyValidator::fingerprint(*decoded);
}

} // namespace pelicarte::DeviceKey
