#pragma once

#include "PelicarteKit/events/Published.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QObject;

namespace pelicarte {

class DeviceKeyFileOpening;
class SecretStoreWarnings;
class SecretStoring;

// The device's own SSH key, the one new servers learn to trust: made on first use, kept in the
// secret store and its file, and its public line published for the views that show or install it.
class DeviceKeyService {
public:
    struct Sources {
        // The public line is its child, so that it goes with it.
        QObject* model = nullptr;
        std::shared_ptr<SecretStoring> secretStore;
        const DeviceKeyFileOpening& fileStore;
        SecretStoreWarnings& warnings;
    };

    explicit DeviceKeyService(Sources sources);

    // "ssh-ed25519 <key> Pelicarte@device"; empty until the key was ensured.
    const Published<QString>& publicKeyOpenSSH() const { return m_publicKeyOpenSSH; }

    // Makes sure the key exists and publishes its line. The stores are read off the GUI thread,
    // since the secret store may wait on a locked keyring's prompt. When the stores fail, the key
    // is read back or made afresh all the same, and the failure's sentence goes to the warnings.
    // A call while another one runs returns at once; that one publishes.
    QCoro::Task<> ensureDeviceKey();

private:
    const Sources m_sources;
    Published<QString> m_publicKeyOpenSSH;
    bool m_ensuring = false;
};

} // namespace pelicarte
