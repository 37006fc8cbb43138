#pragma once

#include "PelicarteCore/model/Clock.h"
#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/reading/ReadingFreshLook.h"
#include "PelicarteKit/reading/ReadingIdentityAsking.h"
#include "PelicarteKit/servers/ServerConnecting.h"

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/model/AgentKind.h"
#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/presentation/SessionViewMode.h"
#include "PelicarteCore/reading/ReadingViewContent.h"
#include "PelicarteCore/status/AwaitingState.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace pelicarte {

class PreferencesReading;
class ReadingViewRecords;
class SSHConnection;
class SavedServersReading;
class SessionDiscoveryReading;
class SessionLabelsReading;
class SessionDiscoveryAsking;
class ServerConnectionsReading;
class SessionTitlesAsking;
class SessionTitlesReading;
class SessionViewingReading;
class StatusSamplingAsking;
class StatusSamplingReading;
class TmuxService;

// What the reading view needs of a session: its agent, whether the transcript fetch knows where
// the conversation lives, the background refresh of what it lacks, and the first-view decision
// of each session this launch. Memory only.
class ReadingIdentity : public QObject, public ReadingIdentityAsking {
    Q_OBJECT

public:
    // Read through the features and functions given; the eager resolve also refreshes the titles'
    // conversation ids and transcript paths, and the first view writes the sampling's
    // hidden-tool-activity set and the overlay's opening.
    struct Sources {
        ServerConnecting& connections;
        const Clock& clock;
        const SessionDiscoveryReading& directory;
        const SavedServersReading& savedServers;
        const ServerConnectionsReading& serverConnections;
        const SessionTitlesReading& titles;
        // Reads the sidecars on an eager resolve.
        SessionTitlesAsking& titlesAsking;
        const PreferencesReading& preferences;
        const StatusSamplingReading& statusSampling;
        // Told when the default brief view shows or leaves.
        StatusSamplingAsking& statusSamplingAsking;
        ReadingViewRecords& records;
        // The Claude conversation the session runs, if known.
        const SessionLabelsReading& labels;
        // Refreshes the server's agent child counts and working directories.
        SessionDiscoveryAsking& discovery;
        // Its reading view switch is followed; its view modes saved by the last run are read.
        const SessionViewingReading& viewing;
        // The sessions whose windows this launch restores, by session identity.
        const QSet<QString>& restoringThisLaunch;
    };

    explicit ReadingIdentity(Sources sources);

    const QHash<QUuid, QDateTime>& lastEagerReadingResolveAt() const {
        return m_lastEagerReadingResolveAt;
    }
    const QHash<QUuid, QDateTime>& eagerReadingResolveInFlightSince() const {
        return m_eagerReadingResolveInFlightSince;
    }
    const QSet<SessionStateKey>& defaultBriefAppliedSessions() const {
        return m_defaultBriefAppliedSessions;
    }

    AgentKind readingAgentKind(const QUuid& serverId, const QString& sessionName,
                               const std::optional<QString>& socketName) const;
    // Whether the transcript fetch knows where the session's conversation lives.
    bool readingStructuredInputsResolved(const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName) const;
    // Refreshes the server's conversation ids and working directories in the background: at
    // most one run per server within 120 s, runs at least 5 s apart. Returns at once.
    void eagerlyResolveReadingIdentity(const QUuid& serverId, const QString& sessionName,
                                       const std::optional<QString>& socketName);
    // Decides once per launch whether the session first shows the reading view.
    void applyDefaultBriefIfNeeded(const QUuid& serverId, const QString& sessionName,
                                   const std::optional<QString>& socketName) override;
    // The session has just switched to the reading view: opened now, its summary loading again,
    // and what its fetch lacks resolved in the background.
    void readingViewShown(const SessionStateKey& key);
    // The session has just left the reading view: its opening is forgotten and readingViewClosed
    // raised.
    void readingViewLeft(const SessionStateKey& key);

    static std::optional<AwaitingState> readingFreshStatusState(const ReadingFreshLook& look);
    static ReadingViewContent
    readingContentAfterFreshStatus(ReadingViewContent content,
                                   const std::optional<AwaitingState>& freshState);

Q_SIGNALS:
    // What the session's reading view remembered is stale: it has left the view.
    void readingViewClosed(const SessionStateKey& key);

private:
    const Sources m_sources;
    QHash<QUuid, QDateTime> m_lastEagerReadingResolveAt;
    QHash<QUuid, QDateTime> m_eagerReadingResolveInFlightSince;
    QSet<SessionStateKey> m_defaultBriefAppliedSessions;
};

} // namespace pelicarte
