#include "PelicarteKit/servers/SavedServers.h"

#include "PelicarteKit/events/PublishedChanges.h"
#include "PelicarteKit/servers/ServerListNotices.h"
#include "PelicarteKit/servers/ServerLoadNotice.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/persistence/SecretStoring.h"
#include "PelicarteCore/persistence/ServerStoring.h"
#include "PelicarteKit/preferences/DefaultsStoreAsking.h"
#include "PelicarteKit/preferences/DefaultsStoreReading.h"

#include "PelicarteCore/concurrency/BlockingCall.h"
#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/persistence/SecretStoreError.h"

#include <algorithm>

namespace pelicarte {

namespace {

const QString serversSource = QStringLiteral("servers");
const QString hiddenServersKey = QStringLiteral("pelicarte.hiddenServerIds");

// A missing item, or one the keyring cannot remove, does not stop the deletion; a keyring that
// stayed locked (its prompt dismissed) keeps the rest too, rather than asking again for each.
void removeSecrets(SecretStoring& secretStore, const QStringList& accounts) {
    for (const QString& account : accounts) {
        try {
            secretStore.remove(account);
        } catch (const SecretStoreError& error) {
            if (error.isLocked())
                return;
        } catch (const std::exception&) {
        }
    }
}

} // namespace

SavedServers::SavedServers(Stores stores, ServerListNotices& notices)
    : m_stores(std::move(stores)), m_notices(notices) {}

const Server* SavedServers::savedServer(const QUuid& serverId) const {
    const QList<Server>& list = m_servers.get();
    const auto found = std::find_if(list.cbegin(), list.cend(),
                                    [&](const Server& server) { return server.id == serverId; });
    return found == list.cend() ? nullptr : &*found;
}

// ---- The file ----

void SavedServers::loadServers() {
    try {
        const ServerLoadResult result = m_stores.serverStore->loadWithRecovery();
        m_servers.set(result.servers);
        if (result.recoveredFromBackup)
            m_notices.reportServerLoadNotice(ServerLoadNotice::restoredFromBackup());
        else if (result.discardedCorruptEntries > 0)
            m_notices.reportServerLoadNotice(
                ServerLoadNotice::discardedCorruptServerEntries(result.discardedCorruptEntries));
    } catch (const std::exception&) {
        m_servers.set({});
        m_notices.reportServerLoadNotice(ServerLoadNotice::couldNotRead());
    }
}

void SavedServers::replaceServers(QList<Server> servers) {
    if (!servers.isEmpty())
        m_notices.forgetUnreadableServerList();
    m_servers.set(std::move(servers));
}

void SavedServers::writeServerFile(const QList<Server>& servers) const {
    m_stores.serverStore->saveAll(servers);
}

void SavedServers::importServers(QList<Server> servers, AlongsideSaving& alongside) {
    writeServerFile(servers);
    try {
        alongside.saveAlongside();
    } catch (const std::exception&) {
        // The file must not hold servers the model does not show.
        try {
            writeServerFile(m_servers.get());
        } catch (const std::exception&) {
        }
        throw;
    }
    m_notices.noteSaveSucceeded(serversSource);
    replaceServers(std::move(servers));
}

void SavedServers::saveServers() {
    try {
        writeServerFile(m_servers.get());
    } catch (const std::exception& error) {
        m_notices.reportSaveFailure(
            serversSource, QStringLiteral("Couldn't save your server list: ") +
                               QString::fromUtf8(error.what()) +
                               QStringLiteral(". Recent changes may be lost when the app quits."));
        return;
    }
    m_notices.noteSaveSucceeded(serversSource);
    if (!m_servers.get().isEmpty())
        m_notices.forgetUnreadableServerList();
}

// ---- Saved servers ----

void SavedServers::addServer(Server server) {
    m_servers.modify([&](QList<Server>& list) { list.append(std::move(server)); });
    if (m_servers.get().size() == 1)
        m_servers.modify([](QList<Server>& list) { list.first().isDefault = true; });
    saveServers();
}

void SavedServers::updateServer(const Server& server) {
    const QList<Server>& list = m_servers.get();
    const auto found = std::find_if(list.cbegin(), list.cend(),
                                    [&](const Server& saved) { return saved.id == server.id; });
    if (found == list.cend())
        return;
    const qsizetype index = found - list.cbegin();
    m_servers.modify([&](QList<Server>& changed) { changed[index] = server; });
    saveServers();
}

void SavedServers::deleteServer(const QUuid& serverId) {
    m_servers.modify([&](QList<Server>& list) {
        list.removeIf([&](const Server& server) { return server.id == serverId; });
    });
    Q_EMIT serverDeleted(serverId);
    // Off the GUI thread: a locked keyring asks for its password first.
    TaskHandle::start([secretStore = m_stores.secretStore,
                       accounts = expectedSecretStoreAccounts(serverId)](
                          CancellationToken) -> QCoro::Task<void> {
        auto removing =
            awaitBlockingCall([secretStore, accounts] { removeSecrets(*secretStore, accounts); });
        co_await std::move(removing);
    });
    saveServers();
}

void SavedServers::makeDefault(const QUuid& serverId) {
    QList<Server> list = m_servers.get();
    for (Server& server : list)
        server.isDefault = server.id == serverId;
    m_servers.set(list);
    saveServers();
}

QStringList SavedServers::expectedSecretStoreAccounts(const QUuid& serverId) {
    const QString id = json::uuidText(serverId);
    return {id + QStringLiteral(".key"), id + QStringLiteral(".password")};
}

// ---- Hidden servers ----

void SavedServers::setServerHidden(const QUuid& serverId, bool hidden) {
    if (hidden == isServerHidden(serverId))
        return;
    setMembership(m_hiddenServerIds, serverId, hidden);
    QStringList texts;
    for (const QUuid& id : m_hiddenServerIds.get())
        texts.append(json::uuidText(id));
    m_stores.standardDefaultsAsking.set(hiddenServersKey, texts);
}

bool SavedServers::isServerHidden(const QUuid& serverId) const {
    return m_hiddenServerIds.get().contains(serverId);
}

void SavedServers::restoreHiddenServers() {
    QSet<QUuid> hidden;
    for (const QString& text :
         m_stores.standardDefaults.stringArray(hiddenServersKey).value_or(QStringList()))
        if (const QUuid id = QUuid::fromString(text); !id.isNull())
            hidden.insert(id);
    m_hiddenServerIds.setQuietly(hidden);
}

} // namespace pelicarte
