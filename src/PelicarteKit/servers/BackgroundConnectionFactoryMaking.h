#pragma once

#include <memory>

namespace pelicarte {

class KnownHostsStoring;
class SecretStoring;
class SSHConnectionFactoryProviding;

// Makes the connection factory of the model's background work from its secret store and known
// hosts.
class BackgroundConnectionFactoryMaking {
public:
    virtual std::shared_ptr<SSHConnectionFactoryProviding>
    makeFactory(std::shared_ptr<SecretStoring> secretStore,
                std::shared_ptr<KnownHostsStoring> knownHosts) = 0;

protected:
    ~BackgroundConnectionFactoryMaking() = default;
};

} // namespace pelicarte
