#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ListedSessionIndex.h"
#include "PelicarteKit/model/SessionDirectory.h"

namespace pelicarte {

const Server* AppModel::savedServer(const QUuid& serverId) const {
    return sessionDirectory().savedServer(serverId);
}

const TmuxSession* AppModel::listedSession(const QUuid& serverId, const QString& sessionName,
                                           const std::optional<QString>& socketName) const {
    return m_listedSessionIndex->find(sessionDirectory().sessionsByServerId.get(),
                                      {serverId, sessionName, socketName});
}

} // namespace pelicarte
