#pragma once

#include "PelicarteKit/servers/BackgroundConnectionFactoryMaking.h"

namespace pelicarte {

class DeviceKeyFileOpening;

// The product's connection factories, which read the device key where deviceKeyFile opens it.
class SSHConnectionFactories final : public BackgroundConnectionFactoryMaking {
public:
    explicit SSHConnectionFactories(std::shared_ptr<const DeviceKeyFileOpening> deviceKeyFile)
        : m_deviceKeyFile(std::move(deviceKeyFile)) {}
    std::shared_ptr<SSHConnectionFactoryProviding>
    makeFactory(std::shared_ptr<SecretStoring> secretStore,
                std::shared_ptr<KnownHostsStoring> knownHosts) override;

private:
    const std::shared_ptr<const DeviceKeyFileOpening> m_deviceKeyFile;
};

} // namespace pelicarte
