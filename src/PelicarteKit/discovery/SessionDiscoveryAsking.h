#pragma once

#include "PelicarteCore/model/TmuxSession.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// What a feature that listed a server's sessions or created one asks of discovery, which alone
// writes what each server lists.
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

protected:
    ~SessionDiscoveryAsking() = default;
};

} // namespace pelicarte
