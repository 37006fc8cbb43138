#pragma once

#include "PelicarteCore/presentation/IdentityResolver.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

class PreferencesReading;
class SavedServersReading;
class SessionDiscoveryReading;

// The viewer on shared servers: its login on each, the persons and administrators behind the
// logins, and which listed sessions it may see and owns.
class SharedServerViewer {
public:
    struct Sources {
        const SessionDiscoveryReading& directory;
        const SavedServersReading& savedServers;
        const PreferencesReading& preferences;
    };

    explicit SharedServerViewer(Sources sources);
    SharedServerViewer(const SharedServerViewer&) = delete;
    SharedServerViewer& operator=(const SharedServerViewer&) = delete;

    // Logins, persons and administrators of shared servers; empty unless configured.
    const IdentityResolver& multiuserIdentity() const { return m_multiuserIdentity; }
    void setMultiuserIdentity(IdentityResolver identity);
    // Logins and administrators of shared servers as configured for this application, read once.
    static const IdentityResolver& defaultMultiuserIdentity();
    static constexpr const char* sessionOwnershipRegistryPath =
        "/srv/agents/pelicarte/ownership.jsonl";

    QString viewerLogin(const QUuid& serverId) const;
    bool sessionVisibleToCurrentViewer(const QUuid& serverId, const QString& sessionName) const;
    // Advances whenever sessionVisibleToCurrentViewer may answer differently.
    quint64 visibilityRevision() const;
    bool currentViewerOwnsSession(const QUuid& serverId, const QString& sessionName) const;
    bool currentViewerIsAdmin() const;
    std::optional<QString> sessionOwner(const QUuid& serverId, const QString& sessionName) const;

private:
    // The server's owner map, or nothing for a single-user server.
    const QHash<QString, QSet<QString>>* recordedOwners(const QUuid& serverId) const;

    const Sources m_sources;
    IdentityResolver m_multiuserIdentity = defaultMultiuserIdentity();
    quint64 m_identityRevision = 0;
};

} // namespace pelicarte
