#pragma once

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/desktop/RecoveryTriggerSources.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/preferences/DefaultsStore.h"

#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/persistence/InMemoryKnownHostsStore.h"
#include "PelicarteCore/persistence/InMemorySecretStore.h"
#include "PelicarteCore/persistence/InMemoryServerStore.h"
#include "PelicarteCore/persistence/InMemoryWorkspaceStore.h"

#include "support/model/IsolatedGatewaySession.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

// An empty application model over in-memory stores that writes nothing but its defaults file in
// folder, for the model benchmarks; adjust changes its dependencies first.
inline std::unique_ptr<pelicarte::AppModel>
ephemeralModel(const QTemporaryDir& folder,
               const std::function<void(pelicarte::AppModelDependencies&)>& adjust = {}) {
    using namespace pelicarte;
    AppModelDependencies d;
    d.serverStore = std::make_shared<InMemoryServerStore>();
    d.workspaceStore = std::make_shared<InMemoryWorkspaceStore>();
    d.secretStore = std::make_shared<InMemorySecretStore>();
    d.knownHosts = std::make_shared<InMemoryKnownHostsStore>();
    d.gatewaySession = pelicarte::testing::IsolatedGatewaySession().session();
    d.storageIsEphemeral = true;
    d.standardDefaults = DefaultsStore::inFile(folder.filePath(QStringLiteral("defaults.ini")));
    d.recoveryTriggers = std::make_shared<RecoveryTriggerSources>();
    if (adjust)
        adjust(d);
    return std::make_unique<AppModel>(d);
}

// A server named "bench" with an id of its own, for the model benchmarks to save.
inline pelicarte::Server benchServer() {
    pelicarte::Server server;
    server.id = QUuid::createUuid();
    server.displayName = QStringLiteral("bench");
    return server;
}
