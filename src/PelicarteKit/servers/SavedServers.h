#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/servers/SavedServersAsking.h"
#include "PelicarteKit/servers/SavedServersReading.h"

#include "PelicarteCore/model/Server.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <memory>

namespace pelicarte {

class DefaultsStoreAsking;
class DefaultsStoreReading;
class SecretStoring;
class ServerListNotices;
class ServerStoring;

// The saved servers, the file that keeps them, and which of them the user hid. Only this writes
// them.
class SavedServers : public SavedServersReading, public SavedServersAsking {
    Q_OBJECT

public:
    struct Stores {
        // The published values are the model's children.
        QObject* model = nullptr;
        std::shared_ptr<ServerStoring> serverStore;
        std::shared_ptr<SecretStoring> secretStore;
        // Holds the hidden servers.
        const DefaultsStoreReading& standardDefaults;
        DefaultsStoreAsking& standardDefaultsAsking;
    };

    SavedServers(Stores stores, ServerListNotices& notices);

private:
    // First, since the published values are built on its model.
    const Stores m_stores;

public:
    const Published<QList<Server>>& servers() const override { return m_servers; }
    const Published<QSet<QUuid>>& hiddenServerIds() const override { return m_hiddenServerIds; }
    const Server* savedServer(const QUuid& serverId) const override;

    // Reads the file (from its backup when it is damaged) and shows what it holds; what went wrong
    // goes to the notices.
    void loadServers();
    // Shows a list that is already in the file.
    void replaceServers(QList<Server> servers);

    void addServer(Server server) override;
    void updateServer(const Server& server) override;
    void deleteServer(const QUuid& serverId) override;
    void makeDefault(const QUuid& serverId) override;
    void importServers(QList<Server> servers, AlongsideSaving& alongside) override;
    void saveServers();
    static QStringList expectedSecretStoreAccounts(const QUuid& serverId);

    void setServerHidden(const QUuid& serverId, bool hidden) override;
    bool isServerHidden(const QUuid& serverId) const override;
    // Reads the hidden servers from the standard defaults, without an announcement.
    void restoreHiddenServers();

private:
    // Writes a list to the file without showing it; throws what the store throws.
    void writeServerFile(const QList<Server>& servers) const;

    ServerListNotices& m_notices;
    Published<QList<Server>> m_servers{m_stores.model, {}};
    Published<QSet<QUuid>> m_hiddenServerIds{m_stores.model, {}};
};

} // namespace pelicarte
