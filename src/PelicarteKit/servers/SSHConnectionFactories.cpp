#include "PelicarteKit/servers/SSHConnectionFactories.h"

#include "PelicarteCore/model/AppDistribution.h"
#include "PelicarteCore/ssh/SSHConnectionFactory.h"

namespace pelicarte {

std::shared_ptr<SSHConnectionFactoryProviding>
SSHConnectionFactories::makeFactory(std::shared_ptr<SecretStoring> secretStore,
                                    std::shared_ptr<KnownHostsStoring> knownHosts) {
    SSHConnectionFactory::Dependencies connections;
    connections.deviceKeyFile = m_deviceKeyFile;
    return std::make_shared<SSHConnectionFactory>(std::move(secretStore), std::move(knownHosts),
                                                  AppDistribution::isAppStoreBuild(),
                                                  std::move(connections));
}

} // namespace pelicarte
