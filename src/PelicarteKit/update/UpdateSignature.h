#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Detached Ed25519 signatures of update payloads. What is signed binds the payload's SHA-256 to
// the version and build the manifest offers, so an old signed payload cannot pose as a new one.
namespace pelicarte::UpdateSignature {

inline constexpr qsizetype publicKeyBytes = 32;
inline constexpr qsizetype signatureBytes = 64;

QByteArray signedMessage(const QByteArray& payloadSha256, const QString& version,
                         const QString& build);
// The signature file holds the 64 signature bytes in base64; none when it holds anything else.
std::optional<QByteArray> decodeSignatureFile(const QByteArray& contents);
bool verify(const QByteArray& publicKey, const QByteArray& signature, const QByteArray& message);
// The key fixed when the program was built (the CMake setting PELICARTE_UPDATE_PUBLIC_KEY);
// empty when the build was made without one.
QByteArray builtInPublicKey();

} // namespace pelicarte::UpdateSignature
