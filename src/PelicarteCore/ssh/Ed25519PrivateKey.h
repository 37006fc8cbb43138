#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pelicarte {

// An Ed25519 signing key kept as its raw 32-byte private key (every 32-byte value is one).
class Ed25519PrivateKey {
public:
    static constexpr int rawLength = 32;

    // None unless the bytes are exactly 32 long.
    static std::optional<Ed25519PrivateKey> fromRawRepresentation(const QByteArray& raw);
    static Ed25519PrivateKey generate();

    const QByteArray& rawRepresentation() const { return m_raw; }
    QByteArray rawPublicKey() const;
    // The public key in SSH wire format: string "ssh-ed25519", string of the 32 key bytes.
    QByteArray publicKeyBlob() const;
    // The key as an unencrypted OpenSSH private-key file, for libraries that read only that.
    QByteArray openSSHPrivateKeyText() const;

    bool operator==(const Ed25519PrivateKey&) const = default;

private:
    explicit Ed25519PrivateKey(QByteArray raw) : m_raw(std::move(raw)) {}

    QByteArray m_raw;
};

} // namespace pelicarte
