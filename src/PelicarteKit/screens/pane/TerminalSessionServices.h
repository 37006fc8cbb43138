#pragma once

namespace pelicarte {

class SessionLabelsReading;
class ServerConnectionsAsking;
class ServerConnectionsReading;
class SessionDiscoveryAsking;
class SessionTitlesAsking;
class StatusSamplingReading;
class SavedServersReading;

// What a pane's session reads and records of the application's state: the servers, the sampled
// states, the connections, the titles and labels, and the forgetting of a session gone. They are
// made and go together.
struct TerminalSessionServices {
    const SavedServersReading& savedServers;
    const StatusSamplingReading& sampling;
    const ServerConnectionsReading& connections;
    ServerConnectionsAsking& connectionsAsking;
    SessionDiscoveryAsking& discovery;
    const SessionLabelsReading& labels;
    SessionTitlesAsking& titles;
};

// The services out of the one holder of them all, the application model, which the pane does not
// otherwise know.
template <typename Holder> TerminalSessionServices terminalSessionServicesOf(Holder& holder) {
    return {holder.savedServers(),           holder.statusSampling(),
            holder.serverConnections(),      holder.serverConnectionsAsking(),
            holder.sessionDiscoveryAsking(), holder.sessionLabels(),
            holder.sessionTitlesAsking()};
}

} // namespace pelicarte
