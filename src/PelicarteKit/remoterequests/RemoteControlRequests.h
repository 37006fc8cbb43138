#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/discovery/SessionRef.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/remoterequests/RemoteControlSelectIntent.h"

#include "PelicarteCore/services/RemoteControlProtocol.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

class SavedServersReading;
class SessionDiscoveryReading;
class SessionLabelsReading;
class SessionViewingAsking;
class SessionViewingReading;

// The remote-control channel's side of the model: the numbered list of the sessions, the
// requests to the main windows to show one and which of them a window took, and the reading view
// of the active terminal.
class RemoteControlRequests : public QObject {
    Q_OBJECT

public:
    // The published values are the model's children; the rest is read through the features given.
    struct Sources {
        QObject* model = nullptr;
        const SessionDiscoveryReading& directory;
        const SavedServersReading& savedServers;
        // Sessions' display names, with no live title.
        const SessionLabelsReading& labels;
        // The active terminal's session, and its switch between the reading view and the
        // terminal.
        const SessionViewingReading& viewing;
        SessionViewingAsking& viewingAsking;
    };

    explicit RemoteControlRequests(Sources sources);

private:
    // First, since the published values are built on its model.
    const Sources m_sources;

    Published<std::optional<RemoteControlSelectIntent>> m_remoteControlSelectIntent{m_sources.model,
                                                                                    {}};

public:
    // The last request to show a session, with its token.
    const Published<std::optional<RemoteControlSelectIntent>>& remoteControlSelectIntent() const {
        return m_remoteControlSelectIntent;
    }

    // Publishes a remote-control request to show the session, its token one above the last.
    void requestRemoteControlSelect(const QUuid& serverId, const QString& sessionName,
                                    const std::optional<QString>& socketName,
                                    const std::optional<QString>& title);
    // True, and recorded, only for a token greater than every token claimed before.
    bool claimRemoteControlOpen(qint64 token);
    // Every listed session, server by server in the saved order, positions counted from 0.
    QList<SessionRef> remoteControlOrderedSessionRefs() const;
    QString remoteControlTitle(const SessionRef& ref) const;
    // Both publish a select request for the session found and give its display name; none,
    // and nothing published, when no session qualifies.
    std::optional<QString> remoteControlSelectSession(qsizetype index);
    std::optional<QString> remoteControlSelectSession(const QString& name,
                                                      const std::optional<QString>& server,
                                                      const std::optional<QString>& socket);
    // The active terminal's reading view after the change; none without an active terminal.
    std::optional<bool> remoteControlSetReading(RemoteControlProtocol::ReadingIntent intent);
    std::optional<bool> remoteControlReadingState() const;
    std::optional<QString> remoteControlSelectedSessionTitle() const;

private:
    // Asks the main windows to open the session; its display name.
    QString publishRemoteControlSelect(const SessionRef& ref);

    // The greatest token any window claimed; 0 before the first claim.
    qint64 m_greatestClaimedToken = 0;
};

} // namespace pelicarte
