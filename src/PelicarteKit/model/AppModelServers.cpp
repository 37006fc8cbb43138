#include "PelicarteKit/model/AgentInstructionFiles.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ConnectionLoops.h"
#include "PelicarteKit/model/DetachedConversations.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionDiscovery.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/StorageNotices.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

namespace {

const QString serversSource = QStringLiteral("servers");

} // namespace

void AppModel::saveServers() {
    try {
        m_dependencies.serverStore->saveAll(sessionDirectory().servers.get());
    } catch (const std::exception& error) {
        storageNotices().reportSaveFailure(
            serversSource, QStringLiteral("Couldn't save your server list: ") +
                               QString::fromUtf8(error.what()) +
                               QStringLiteral(". Recent changes may be lost when the app quits."));
        return;
    }
    storageNotices().noteSaveSucceeded(serversSource);
    const auto& notice = storageNotices().serverLoadNotice.get();
    if (notice && notice->kind() == ServerLoadNotice::Kind::couldNotRead &&
        !sessionDirectory().servers.get().isEmpty())
        storageNotices().serverLoadNotice.set(std::nullopt);
}

QStringList AppModel::expectedKeychainAccounts(const QUuid& serverId) {
    const QString id = json::uuidText(serverId);
    return {id + QStringLiteral(".key"), id + QStringLiteral(".password")};
}

void AppModel::deleteServer(const QUuid& serverId) {
    sessionDirectory().servers.modify([&](QList<Server>& list) {
        list.removeIf([&](const Server& server) { return server.id == serverId; });
    });
    sessionDirectory().sessionsByServerId.modify([&](auto& map) { map.remove(serverId); });
    sessionDirectory().deputyDirectoryCardsByServerId.modify(
        [&](auto& map) { map.remove(serverId); });
    sessionDiscovery().forgetServer(serverId);
    agentInstructionFiles().forgetServer(serverId);
    for (const QString& account : expectedKeychainAccounts(serverId)) {
        try {
            m_dependencies.keychain->remove(account);
        } catch (const std::exception&) {
            // A missing or locked item does not stop the deletion.
        }
    }
    detachedConversations().forgetDetachedClaudeSessions(serverId);
    statusSampling().forgetServer(serverId);
    m_consecutiveAuthFailuresByServer.remove(serverId);
    connectionLoops().authRetryPausedServerIds.modify(
        [&](QSet<QUuid>& ids) { ids.remove(serverId); });
    saveServers();
}

void AppModel::makeDefault(const QUuid& serverId) {
    QList<Server> list = sessionDirectory().servers.get();
    for (Server& server : list)
        server.isDefault = server.id == serverId;
    sessionDirectory().servers.set(list);
    saveServers();
}

} // namespace pelicarte
