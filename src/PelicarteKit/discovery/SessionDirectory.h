#pragma once

#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/events/ModelFeature.h"
#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteCore/tmux/DeputyDirectoryCard.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

namespace pelicarte {

// What each saved server lists: its sessions, their owners and labels, its own name and its
// deputies. Discovery alone writes it; the other features read SessionDiscoveryReading and ask
// SessionDiscoveryAsking.
class SessionDirectory final : public ModelFeature, public SessionDiscoveryReading {
public:
    using ModelFeature::ModelFeature;

    qsizetype totalLiveSessionCount() const override;

    const Published<QHash<QUuid, QList<TmuxSession>>>& sessionsByServerId() const override {
        return m_sessionsByServerId;
    }
    const Published<QHash<QUuid, QHash<QString, QSet<QString>>>>&
    sessionOwnersByServerId() const override {
        return m_sessionOwnersByServerId;
    }
    const Published<QHash<QUuid, QHash<QString, QString>>>&
    sessionLabelsByServerId() const override {
        return m_sessionLabelsByServerId;
    }
    const Published<QHash<QUuid, QString>>& remoteHostnamesByServerId() const override {
        return m_remoteHostnamesByServerId;
    }
    const Published<QHash<QUuid, QList<DeputyDirectoryCard>>>&
    deputyDirectoryCardsByServerId() const override {
        return m_deputyDirectoryCardsByServerId;
    }

    // The server's sessions as a listing left them: its roster from now on.
    void noteListing(const QUuid& serverId, const QList<TmuxSession>& sessions);
    // A session just created, shown before a listing tells, unless one is listed at its address.
    void noteCreatedSession(const QUuid& serverId, const TmuxSession& session);
    // A created session no listing confirmed leaves the server's roster, if it has one.
    void withdrawCreatedSession(const QUuid& serverId, const TmuxSession& session);
    // Whose the server's sessions are and how they are labelled, as its registry tells.
    void noteSessionOwners(const QUuid& serverId, const QHash<QString, QSet<QString>>& owners);
    void noteSessionLabels(const QUuid& serverId, const QHash<QString, QString>& labels);
    // The name the server gives itself; the same name again changes nothing.
    void noteRemoteHostname(const QUuid& serverId, const QString& hostname);
    // The cards read from the server's deputy directory; the same cards again change nothing.
    void noteDeputyCards(const QUuid& serverId, const QList<DeputyDirectoryCard>& cards);
    void dropDeputyCards(const QUuid& serverId);
    // A removed server: its sessions and deputy cards go.
    void forgetServer(const QUuid& serverId);

private:
    Published<QHash<QUuid, QList<TmuxSession>>> m_sessionsByServerId{model, {}};
    Published<QHash<QUuid, QHash<QString, QSet<QString>>>> m_sessionOwnersByServerId{model, {}};
    Published<QHash<QUuid, QHash<QString, QString>>> m_sessionLabelsByServerId{model, {}};
    Published<QHash<QUuid, QString>> m_remoteHostnamesByServerId{model, {}};
    Published<QHash<QUuid, QList<DeputyDirectoryCard>>> m_deputyDirectoryCardsByServerId{model, {}};
};

} // namespace pelicarte
