#pragma once

#include <QUuid>

namespace pelicarte {

class ServerConnectionsAsking;
class StaleSnapshotsReading;

// What a server's sidebar row reports of its connection, in the order of the cases.
enum class ServerRowStatus { none, connecting, failed, stale };

// A failing or in-progress connection outranks the stale-snapshot mark, which shows only while
// the server is idle or connected. Reads only.
ServerRowStatus rowStatus(ServerConnectionsAsking& connections,
                          const StaleSnapshotsReading& staleSnapshots, const QUuid& serverId);

} // namespace pelicarte
