#pragma once

#include "PelicarteCore/presentation/ServerPresentationProjection.h"

#include <QUuid>

#include <optional>

namespace pelicarte {

// What the connection attempt published last shows, whatever its server.
class ConnectionState {
public:
    enum class Kind { connecting, connected, failed, idle };

    static ConnectionState connecting(const QUuid& serverId) {
        return {Kind::connecting, serverId};
    }
    static ConnectionState connected(const QUuid& serverId) { return {Kind::connected, serverId}; }
    static ConnectionState failed(const QUuid& serverId, ConnectionDiagnostic diagnostic);
    static ConnectionState idle() { return {Kind::idle, QUuid()}; }
    // The state a published projection shows, naming the projection's server.
    static ConnectionState shownBy(const ServerPresentationProjection& projection);

    Kind kind() const { return m_kind; }
    // Null for idle.
    const QUuid& serverId() const { return m_serverId; }
    const std::optional<ConnectionDiagnostic>& diagnostic() const { return m_diagnostic; }
    ServerPresentationProjection::Phase phase() const;

    bool operator==(const ConnectionState&) const = default;

private:
    ConnectionState(Kind kind, const QUuid& serverId) : m_kind(kind), m_serverId(serverId) {}

    Kind m_kind;
    QUuid m_serverId;
    std::optional<ConnectionDiagnostic> m_diagnostic;
};

} // namespace pelicarte
