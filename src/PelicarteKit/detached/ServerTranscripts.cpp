/*
 * Reads a detached conversation's transcript in three steps: the id is looked up among the saved
 * servers, a connection to that server is awaited, and the tmux service reads over it. An id that
 * is not saved fails before any connection is made.
 */
#include "PelicarteKit/detached/ServerTranscripts.h"

#include "PelicarteKit/servers/BackgroundClose.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/servers/ServerConnecting.h"

#include "PelicarteCore/concurrency/WhileAlive.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/tmux/TmuxService.h"

namespace pelicarte {

ServerTranscripts::ServerTranscripts(const QObject& owner, const SavedServersReading& savedServers,
                                     ServerConnecting& connections)
    : m_owner(owner), m_savedServers(savedServers), m_connections(connections) {}

QCoro::Task<QString> ServerTranscripts::readTranscript(QString sessionId,
                                                       std::optional<QString> ownerUser,
                                                       QUuid serverId) {
    const Server* found = m_savedServers.savedServer(serverId);
    if (!found)
        throw TmuxService::RecoverError::transcriptUnavailable();
    const std::shared_ptr<SSHConnection> connection =
        co_await whileAlive(&m_owner, m_connections.connectTo(*found));
    // Declared before the read so that it outlives it: the local is destroyed when the coroutine
    // ends, after a result as after a throw.
    const BackgroundClose closing{connection};
    co_return co_await TmuxService(connection)
        .readDetachedConversationTranscript(sessionId, ownerUser);
}

} // namespace pelicarte
