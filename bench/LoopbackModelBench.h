#pragma once

// Shared by the benchmarks that time AppModel operations against the loopback sshd fixture.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/servers/SavedServers.h"

#include "LoopbackBench.h"

#include "support/model/AppModelFixture.h"
#include "support/model/ConnectionFactoriesBy.h"

namespace pelicarte::bench {

// Makes the fixture's model with one saved server, the loopback sshd signed in with its key; its
// connections go through /usr/bin/ssh when systemSsh is set.
inline Server makeModelOnLoopback(testing::AppModelFixture& fixture, testing::SshServer& server,
                                  bool systemSsh) {
    fixture.secretStore->save(server.clientPrivateKey(), QStringLiteral("bench-key"));
    if (systemSsh)
        fixture.dependencies.backgroundConnectionFactoryProvider =
            pelicarte::testing::connectionFactoriesBy(
                [&server](std::shared_ptr<SecretStoring>, std::shared_ptr<KnownHostsStoring>) {
                    return std::make_shared<SystemSshFactory>(server);
                });
    AppModel& model = fixture.make();
    Server box = testing::namedServer(QStringLiteral("Bench"));
    box.hostname = server.host();
    box.port = server.port();
    box.username = server.keyUser();
    box.authMethod = ServerAuthMethod::importedKey(QStringLiteral("bench-key"));
    model.savedServersService().replaceServers({box});
    return box;
}

} // namespace pelicarte::bench
