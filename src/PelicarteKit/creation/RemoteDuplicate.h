#pragma once

#include "PelicarteKit/creation/DuplicateSessionRunning.h"

class QObject;

namespace pelicarte {

class SavedServersReading;
class ServerConnecting;

// A duplicate's script run over the server's shared connection.
class RemoteDuplicate final : public DuplicateSessionRunning {
public:
    // Work whose owner has ended stops once its connection is made.
    RemoteDuplicate(const QObject& owner, const SavedServersReading& savedServers,
                    ServerConnecting& connections);

    QCoro::Task<DuplicateSession::Result> runDuplicate(DuplicateSession::Input input,
                                                       QUuid serverId,
                                                       CancellationToken cancellation) override;

private:
    const QObject& m_owner;
    const SavedServersReading& m_savedServers;
    ServerConnecting& m_connections;
};

} // namespace pelicarte
