#pragma once

#include <functional>
#include <memory>

namespace pelicarte {

class KnownHostsStoring;
class SecretStoring;
class SSHConnectionFactoryProviding;

// Makes the connection factory of the model's background work from its secret store and known
// hosts.
using BackgroundConnectionFactoryProvider =
    std::function<std::shared_ptr<SSHConnectionFactoryProviding>(
        std::shared_ptr<SecretStoring>, std::shared_ptr<KnownHostsStoring>)>;

} // namespace pelicarte
