#include "PelicarteCore/ssh/Ed25519PrivateKey.h"

#include <QtEndian>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace pelicarte {

namespace {

struct PKeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

void appendUInt32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void appendString(QByteArray& out, const QByteArray& value) {
    appendUInt32(out, static_cast<quint32>(value.size()));
    out.append(value);
}

const QByteArray keyType = QByteArrayLiteral("ssh-ed25519");

} // namespace

std::optional<Ed25519PrivateKey> Ed25519PrivateKey::fromRawRepresentation(const QByteArray& raw) {
    if (raw.size() != rawLength)
        return std::nullopt;
    return Ed25519PrivateKey(raw);
}

Ed25519PrivateKey Ed25519PrivateKey::generate() {
    QByteArray raw(rawLength, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), rawLength) != 1)
        throw std::runtime_error("the system's random generator failed");
    return Ed25519PrivateKey(raw);
}

QByteArray Ed25519PrivateKey::rawPublicKey() const {
    const std::unique_ptr<EVP_PKEY, PKeyFree> key(EVP_PKEY_new_raw_private_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(m_raw.constData()),
        static_cast<size_t>(m_raw.size())));
    QByteArray out(rawLength, '\0');
    size_t length = rawLength;
    if (!key ||
        EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(out.data()),
                                    &length) != 1 ||
        length != rawLength)
        throw std::runtime_error("couldn't derive the Ed25519 public key");
    return out;
}

QByteArray Ed25519PrivateKey::publicKeyBlob() const {
    QByteArray blob;
    appendString(blob, keyType);
    appendString(blob, rawPublicKey());
    return blob;
}

QByteArray Ed25519PrivateKey::openSSHPrivateKeyText() const {
    const QByteArray publicKey = rawPublicKey();
    const quint32 check = 0x50454c49; // any value: it only has to appear twice
    QByteArray secret;
    appendUInt32(secret, check);
    appendUInt32(secret, check);
    appendString(secret, keyType);
    appendString(secret, publicKey);
    appendString(secret, m_raw + publicKey);
    appendString(secret, QByteArray()); // comment
    for (char pad = 1; secret.size() % 8 != 0; ++pad)
        secret.append(pad);

    QByteArray container("openssh-key-v1", 15); // the magic ends with its NUL
    appendString(container, "none");
    appendString(container, "none");
    appendString(container, QByteArray());
    appendUInt32(container, 1);
    appendString(container, publicKeyBlob());
    appendString(container, secret);

    QByteArray text = "-----BEGIN OPENSSH PRIVATE KEY-----\n";
    const QByteArray encoded = container.toBase64();
    for (qsizetype at = 0; at < encoded.size(); at += 70)
        text += encoded.mid(at, 70) + '\n';
    return text + "-----END OPENSSH PRIVATE KEY-----\n";
}

} // namespace pelicarte
