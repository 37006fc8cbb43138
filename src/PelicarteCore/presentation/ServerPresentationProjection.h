#pragma once

#include "PelicarteCore/diagnostics/ConnectionDiagnostic.h"
#include "PelicarteCore/presentation/SessionWriteSource.h"

#include <QUuid>

#include <optional>

namespace pelicarte {

// What a server's row shows: its connection phase and the kind of operation that produced it.
struct ServerPresentationProjection {
    // Only a failed phase carries a diagnostic, so equality is "same case, same diagnostic".
    class Phase {
    public:
        enum class Kind { failed, idle, connecting, connected };

        static Phase failed(ConnectionDiagnostic diagnostic);
        static Phase idle() { return Phase(Kind::idle, std::nullopt); }
        static Phase connecting() { return Phase(Kind::connecting, std::nullopt); }
        static Phase connected() { return Phase(Kind::connected, std::nullopt); }

        Kind kind() const { return m_kind; }
        const std::optional<ConnectionDiagnostic>& diagnostic() const { return m_diagnostic; }

        bool operator==(const Phase&) const = default;

    private:
        Phase(Kind kind, std::optional<ConnectionDiagnostic> diagnostic)
            : m_kind(kind), m_diagnostic(std::move(diagnostic)) {}

        Kind m_kind;
        std::optional<ConnectionDiagnostic> m_diagnostic;
    };

    QUuid serverId;
    QUuid lifetimeToken;
    Phase phase = Phase::idle();
    // Absent for an idle projection and after a cancellation.
    std::optional<SessionWriteSource> source;

    static ServerPresentationProjection idle(const QUuid& serverId, const QUuid& lifetimeToken);

    bool isConnecting() const { return phase.kind() == Phase::Kind::connecting; }
    bool isConnected() const { return phase.kind() == Phase::Kind::connected; }
    bool isConnectingOrFailed() const;
    const std::optional<ConnectionDiagnostic>& failureDiagnostic() const {
        return phase.diagnostic();
    }

    bool operator==(const ServerPresentationProjection&) const = default;
};

} // namespace pelicarte
