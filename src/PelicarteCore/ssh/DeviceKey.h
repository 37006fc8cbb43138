#pragma once

#include "PelicarteCore/persistence/SecretStoring.h"
#include "PelicarteCore/ssh/DeviceKeyFileStoring.h"
#include "PelicarteCore/ssh/Ed25519PrivateKey.h"

#include <QString>

#include <optional>

namespace pelicarte::DeviceKey {

// The secret store account of the device's private key.
inline const QString secretStoreAccount = QString::fromLatin1(SecretStoring::deviceKeyAccount);

// The file copy when it holds a valid key; an unreadable file counts as holding none.
std::optional<Ed25519PrivateKey> fromFile(DeviceKeyFileStoring& fileStore);

// The device's key: the file copy if valid, else the secret store's (copied into the file), else a
// new key written to the file (its failure throws) and to the secret store (best effort, and only
// when the secret store could be read). Only a failing file write throws.
Ed25519PrivateKey ensureExists(SecretStoring& secretStore, DeviceKeyFileStoring& fileStore);
// Secret store only: the stored key, or a new one saved there; any secret store failure and stored
// bytes that are not a key throw.
Ed25519PrivateKey ensureExists(SecretStoring& secretStore);

// "ssh-ed25519 <base64 of the wire blob> <comment>".
QString publicKeyOpenSSHString(const Ed25519PrivateKey& privateKey, const QString& comment);
// The SHA-256 fingerprint of a public-key line's key, or none when the line cannot be read.
std::optional<QString> fingerprintSHA256(const QString& openSSHPublicKeyLine);

} // namespace pelicarte::DeviceKey
