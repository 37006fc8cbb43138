/*
 * Builds the text that is signed, decodes the signature file and checks an Ed25519 signature with
 * OpenSSL. What signedMessage and decodeSignatureFile return fits the message and signature that
 * verify takes, next to a raw public key.
 */
#include "PelicarteKit/update/UpdateSignature.h"

#include "UpdatePublicKeySetting.h"

#include <openssl/evp.h>

#include <memory>

namespace pelicarte::UpdateSignature {

// The signer must produce exactly these bytes, including the field order, the lower-case hex and
// the closing newline.
QByteArray signedMessage(const QByteArray& payloadSha256, const QString& version,
                         const QString& build) {
    return "pelicarte-update-v1\nversion=" + version.toUtf8() + "\nbuild=" + build.toUtf8() +
           "\nsha256=" + payloadSha256.toHex() + "\n";
}

std::optional<QByteArray> decodeSignatureFile(const QByteArray& contents) {
    const auto decoded =
        QByteArray::fromBase64Encoding(contents.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != signatureBytes)
        return std::nullopt;
    return decoded.decoded;
}

bool verify(const QByteArray& publicKey, const QByteArray& signature, const QByteArray& message) {
    // An empty key, as in a build without one, is turned down here before OpenSSL is called.
    if (publicKey.size() != publicKeyBytes || signature.size() != signatureBytes)
        return false;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                    size_t(publicKey.size())),
        &EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing; OpenSSL refuses one here.
    if (!key || !context ||
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a match: failures may be 0 or negative, and a negative value would pass as
    // true.
    return EVP_DigestVerify(context.get(),
                            reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            size_t(message.size())) == 1;
}

QByteArray builtInPublicKey() {
    return QByteArray::fromBase64(QByteArrayLiteral(PELICARTE_UPDATE_PUBLIC_KEY));
}

} // namespace pelicarte::UpdateSignature
