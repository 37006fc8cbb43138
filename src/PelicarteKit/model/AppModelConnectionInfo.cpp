// What the model knows of a session's connection.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionLabels.h"
#include "PelicarteKit/model/StatusSampling.h"

namespace pelicarte {

// Fills the record in whatever parts the model knows. The names and the session id are set in
// every case, while the login fields and the working directory keep their defaults when nothing is
// known of them.
SessionConnectionInfo AppModel::connectionInfo(const QUuid& serverId, const QString& sessionName,
                                               const std::optional<QString>& socketName,
                                               const QString& displayName) const {
    SessionConnectionInfo info;
    info.displayName = displayName;
    info.sessionName = sessionName;
    info.sessionId = sessionLabels().resolvedClaudeSessionId(
        serverId, sessionName, socketName, LiveTitleKey{serverId, sessionName, socketName});
    if (const Server* server = savedServer(serverId)) {
        info.username = server->username;
        info.serverDisplayName = server->displayName;
        info.hostname = server->hostname;
        info.port = static_cast<int>(server->port);
    }
    const SessionStateKey key{serverId, sessionName, socketName};
    const QHash<SessionStateKey, QString>& dirs = statusSampling().sessionWorkingDirs.get();
    // The lookup matches server, name and socket together, so two sessions called "main" on
    // different sockets stay apart. Without the check, value() would write an empty string over
    // the default for a missing key.
    if (dirs.contains(key))
        info.workingDirectory = dirs.value(key);
    return info;
}

} // namespace pelicarte
