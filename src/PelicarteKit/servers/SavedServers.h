#pragma once

#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/Server.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <memory>

namespace pelicarte {

class DefaultsStore;
class SecretStoring;
class ServerListNotices;
class ServerStoring;

// The saved servers, the file that keeps them, and which of them the user hid. Only this writes
// them; a feature that holds something of a server forgets it on serverDeleted.
class SavedServers : public QObject {
    Q_OBJECT

public:
    struct Stores {
        // The published values are the model's children.
        QObject* model = nullptr;
        std::shared_ptr<ServerStoring> serverStore;
        std::shared_ptr<SecretStoring> secretStore;
        // Holds the hidden servers.
        std::shared_ptr<DefaultsStore> standardDefaults;
    };

    SavedServers(Stores stores, ServerListNotices& notices);

private:
    // First, since the published values are built on its model.
    const Stores m_stores;

public:
    const Published<QList<Server>>& servers() const { return m_servers; }
    const Published<QSet<QUuid>>& hiddenServerIds() const { return m_hiddenServerIds; }
    // The saved server with that id; null when none is saved.
    const Server* savedServer(const QUuid& serverId) const;

    // Reads the file (from its backup when it is damaged) and shows what it holds; what went wrong
    // goes to the notices.
    void loadServers();
    // Shows a list that is already in the file, as an import wrote it.
    void replaceServers(QList<Server> servers);
    // Writes a list to the file without showing it; throws what the store throws.
    void writeServerFile(const QList<Server>& servers) const;

    // Deleting one forgets its two secret store accounts and tells the others to forget it (not
    // its workspace items, stars or windows).
    void addServer(Server server);
    void updateServer(const Server& server);
    void deleteServer(const QUuid& serverId);
    void makeDefault(const QUuid& serverId);
    void saveServers();
    static QStringList expectedSecretStoreAccounts(const QUuid& serverId);

    // Hidden servers: written whole to the standard defaults on every real change, also when the
    // run is ephemeral.
    void setServerHidden(const QUuid& serverId, bool hidden);
    bool isServerHidden(const QUuid& serverId) const;
    // Reads the hidden servers from the standard defaults, without an announcement.
    void restoreHiddenServers();

Q_SIGNALS:
    // The server has left the list; its secret store accounts go and the list is saved after
    // every receiver has run, in the order they connected.
    void serverDeleted(const QUuid& serverId);

private:
    ServerListNotices& m_notices;
    Published<QList<Server>> m_servers{m_stores.model, {}};
    Published<QSet<QUuid>> m_hiddenServerIds{m_stores.model, {}};
};

} // namespace pelicarte
