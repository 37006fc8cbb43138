#pragma once

#include "PelicarteKit/servers/BackgroundConnectionFactoryMaking.h"

#include <memory>
#include <utility>

namespace pelicarte::testing {

// A test's own background connection factories: a callable that takes the secret store and the
// known hosts and returns the factory.
template <typename Make>
class ConnectionFactoriesBy final : public BackgroundConnectionFactoryMaking {
public:
    explicit ConnectionFactoriesBy(Make make) : m_make(std::move(make)) {}
    std::shared_ptr<SSHConnectionFactoryProviding>
    makeFactory(std::shared_ptr<SecretStoring> secretStore,
                std::shared_ptr<KnownHostsStoring> knownHosts) override {
        return m_make(std::move(secretStore), std::move(knownHosts));
    }

private:
    Make m_make;
};

template <typename Make>
std::shared_ptr<BackgroundConnectionFactoryMaking> connectionFactoriesBy(Make make) {
    return std::make_shared<ConnectionFactoriesBy<Make>>(std::move(make));
}

} // namespace pelicarte::testing
