#pragma once

#include "PelicarteKit/discovery/SessionAliveness.h"

#include "PelicarteCore/concurrency/AppModelTaskScope.h"
#include "PelicarteCore/model/TmuxSession.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

namespace pelicarte {

class TmuxService;

// What a feature that listed a server's sessions or created one, and the screens that show them,
// ask of discovery, which alone writes what each server lists.
class SessionDiscoveryAsking {
public:
    // The listing, then the sessions of the current roster it missed that still have a state.
    virtual QList<TmuxSession> mergeSessionList(const QUuid& serverId,
                                                const QList<TmuxSession>& fresh) const = 0;
    // That merge published as the server's roster.
    virtual void publishMergedListing(const QUuid& serverId, const QList<TmuxSession>& fresh) = 0;
    // The server's sessions as a listing the caller merged left them: its roster from now on.
    virtual void adoptRoster(const QUuid& serverId, const QList<TmuxSession>& sessions) = 0;
    // A session just created, shown before a listing tells, unless one is listed at its address.
    virtual void noteCreatedSession(const QUuid& serverId, const TmuxSession& session) = 0;
    // A created session no listing confirmed leaves the server's roster, if it has one.
    virtual void withdrawCreatedSession(const QUuid& serverId, const TmuxSession& session) = 0;
    // A session the caller ended leaves every workspace and its recent entries (socket as given);
    // its star stays.
    virtual void forgetSessionEverywhere(const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName) = 0;
    // Asking a server whether one session still exists. True when the server said the session is
    // gone; it is then forgotten and the server re-listed. Every failure gives false.
    virtual QCoro::Task<bool> pruneIfSessionGone(QUuid serverId, QString sessionName,
                                                 std::optional<QString> socketName,
                                                 AppModelTaskScope scope = {}) = 0;
    // Whether the session still runs on its server, as far as the server answers.
    virtual QCoro::Task<SessionAliveness> sessionAliveness(QUuid serverId, QString sessionName,
                                                           std::optional<QString> socketName,
                                                           AppModelTaskScope scope = {}) = 0;
    // The agents' child counts and working directories, read again over a connection open
    // already.
    virtual QCoro::Task<void> refreshAgentChildCounts(QUuid serverId,
                                                      const TmuxService& service) = 0;
    // Servers whose sidecar titles were read at least once since launch, which a restore of the
    // session windows waits for.
    virtual const QSet<QUuid>& sweptServerIds() const = 0;

protected:
    ~SessionDiscoveryAsking() = default;
};

} // namespace pelicarte
