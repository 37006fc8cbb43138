#pragma once

#include "PelicarteKit/detached/DetachedTranscriptReading.h"

class QObject;

namespace pelicarte {

class SavedServersReading;
class ServerConnecting;

// A transcript read over the server's shared connection.
class ServerTranscripts final : public DetachedTranscriptReading {
public:
    // Work whose owner has ended stops once its connection is made.
    ServerTranscripts(const QObject& owner, const SavedServersReading& savedServers,
                      ServerConnecting& connections);

    QCoro::Task<QString> readTranscript(QString sessionId, std::optional<QString> ownerUser,
                                        QUuid serverId) override;

private:
    const QObject& m_owner;
    const SavedServersReading& m_savedServers;
    ServerConnecting& m_connections;
};

} // namespace pelicarte
