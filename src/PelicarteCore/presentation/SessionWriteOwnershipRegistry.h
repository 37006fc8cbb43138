#pragma once

#include "PelicarteCore/presentation/PresentationClaim.h"
#include "PelicarteCore/presentation/SessionWriteLease.h"

#include <QHash>

namespace pelicarte {

// Arbitrates the overlapping operations of each server (refresh, new terminal, recovery, "Do
// Something For Me"): only the latest data lease may store the session list, and only the latest
// presentation lease may publish the row's phase. Pure bookkeeping for the application model on
// the main thread; staleness comes back as a value, nothing fails.
class SessionWriteOwnershipRegistry {
public:
    using Phase = ServerPresentationProjection::Phase;

    // Keeps an existing record and its token, whatever token is given.
    QUuid ensureLifetime(const QUuid& serverId, const QUuid& token);
    QUuid currentLifetime(const QUuid& serverId);
    // Replaces the record: every lease issued before becomes stale.
    QUuid beginNewLifetime(const QUuid& serverId, const QUuid& token);

    SessionWriteLease claimDataLease(const QUuid& serverId, SessionWriteSource source);
    // Never creates a record.
    bool isCurrent(const SessionWriteLease& lease) const;

    PresentationClaim claimPresentation(const QUuid& serverId, SessionWriteSource source);
    // Nothing for a stale lease, which changes nothing. A lease stays current after use.
    std::optional<ServerPresentationProjection> publishPresentation(const PresentationLease& lease,
                                                                    const Phase& phase);
    std::optional<ServerPresentationProjection> cancelPresentation(const PresentationLease& lease);

    ServerPresentationProjection presentationProjection(const QUuid& serverId);

private:
    struct ServerAuthority {
        ServerAuthority(const QUuid& serverId, const QUuid& token);

        QUuid lifetimeToken;
        quint64 latestDataOperation = 0;
        quint64 latestPresentationOperation = 0;
        bool presentationInFlight = false;
        Phase stablePhase = Phase::idle();
        ServerPresentationProjection projection;
    };

    // An unseen server gets a record with a random lifetime token.
    ServerAuthority& authority(const QUuid& serverId);
    std::optional<ServerPresentationProjection> settle(const PresentationLease& lease,
                                                       const Phase& phase,
                                                       std::optional<SessionWriteSource> source);

    QHash<QUuid, ServerAuthority> m_authorities;
};

} // namespace pelicarte
