#pragma once

#include "PelicarteKit/sessiongroups/SessionGroupsReading.h"

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteCore/model/Workspace.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

class FavoritesReading;
class ListedSessionIndexReading;
class StatusSamplingReading;
class WorkspaceListReading;
struct DeputyDirectoryCard;
class SavedServersReading;
class SessionDiscoveryReading;
class SessionTitlesReading;
class SharedServerViewer;
struct TmuxSession;

// The computed session groups of the sidebar and the waiting views, and the session references of
// the favourites and the workspaces: each worked out afresh from the published values on request.
class SessionGroups final : public SessionGroupsReading {
public:
    // The features read.
    struct Sources {
        const SessionDiscoveryReading& directory;
        const SavedServersReading& savedServers;
        const WorkspaceListReading& workspaces;
        const FavoritesReading& favorites;
        const StatusSamplingReading& statusSampling;
        const SessionTitlesReading& titles;
        const ListedSessionIndexReading& listedSessions;
        const SharedServerViewer& viewer;
    };

    explicit SessionGroups(Sources sources);

    // Session references of the favourites.
    QList<SessionRef> starredSessionRefs() const override;
    QList<SessionRef> recentlyUsedSessionRefs() const override;
    QList<SessionRef> recentlyUsedSessionRefsOrdered() const override;
    QHash<QString, QDateTime> recentlyUsedHumanTurnById() const;
    QHash<QString, QDateTime> recentlyUsedLastUsedById() const override;
    static QList<SessionRef> orderedNeedingYou(const QList<SessionRef>& attentionNeeded,
                                               const QList<SessionRef>& rateLimited,
                                               const QList<SessionRef>& waitingForYou);

    // Computed groups, each in recent-activity order.
    QList<SessionRef> attentionNeededSessions() const override;
    QList<SessionRef> rateLimitedSessions() const override;
    QList<SessionRef> waitingForYouSessions() const;
    QList<SessionRef> inProgressSessions() const override;
    QList<SessionRef> brokenConnectionSessions() const override;
    QList<SessionRef> otherTerminalSessions() const;
    QList<SessionRef> deputySessions() const;
    QList<SessionRef> sessionsNeedingYou() const override;
    QList<SessionRef> sessionRefs(PseudoWorkspaceKind group) const override;
    QList<SessionRef> sessionRefsInWorkspace(const QUuid& workspaceId) const override;
    // Whether the workspace holds an item of the session, shown or not.
    bool workspaceFiles(const QUuid& workspaceId, const SessionStateKey& key) const override;
    QString otherTerminalLabel(const SessionRef& ref) const override;
    QString deputyLabel(const SessionRef& ref) const override;
    std::optional<QString> deputyDescription(const SessionRef& ref) const;
    std::optional<QString> deputySubtitle(const SessionRef& ref) const override;
    // The name of the session's server when another server shown lists a session of the same
    // name and socket, so that the rows of the two say whose each is; else none.
    std::optional<QString> serverOfRepeatedName(const SessionRef& ref) const override;
    bool
    sessionBelongsOnlyInOtherTerminals(const QUuid& serverId, const QString& sessionName,
                                       const std::optional<QString>& socketName) const override;
    // Every item of a workspace other than the default one; of the default workspace's, those
    // named, holding a conversation or not only another terminal. Never a deputy.
    QList<WorkspaceItem> visibleWorkspaceItems(const Workspace& workspace) const;
    // What every view of a workspace shows and counts: its visible items that are not on a
    // hidden server and that the viewer may see, in stored order (the items of
    // sessionRefsInWorkspace).
    QList<WorkspaceItem> shownWorkspaceItems(const Workspace& workspace) const override;
    // Not on a hidden server and visible to the viewer.
    bool shownInGroups(const QUuid& serverId, const QString& sessionName) const override;

private:
    std::optional<QDateTime> sessionCreatedAt(const QUuid& serverId, const QString& sessionName,
                                              const std::optional<QString>& socketName) const;
    template <typename Addressable>
    QList<SessionRef> sessionRefsFrom(const QList<Addressable>& values) const;
    // An order of distinct references that does not depend on the order they come in.
    QList<SessionRef> orderedByRecentActivity(const QList<SessionRef>& refs) const;
    // One reference per endpoint, socket and session name, where the first of each came: saved
    // twins of one endpoint collapse, sessions of the same name on distinct servers never do. Of
    // two twins the one `preferred` names stays, else the first (by default preferredTwin).
    template <typename Preferred>
    QList<SessionRef> withoutTwins(const QList<SessionRef>& refs, Preferred preferred) const;
    QList<SessionRef> withoutTwins(const QList<SessionRef>& refs) const;
    bool hasLiveTitle(const SessionRef& ref) const;
    // The twin with a live title, then the one of the lowest server id.
    bool preferredTwin(const SessionRef& ref, const SessionRef& other) const;
    bool hasDeputyCard(const SessionRef& ref) const;
    // The groups of the sampled states, each session in the one its state files it under.
    struct SampledGroups {
        QList<SessionRef> attentionNeeded;
        QList<SessionRef> rateLimited;
        QList<SessionRef> waitingForYou;
        QList<SessionRef> inProgress;
        QList<SessionRef> brokenConnection;
        QList<SessionRef> needingYou;
    };
    static QList<SessionRef> SampledGroups::*sampledGroupOf(AwaitingState state, bool rateLimited);
    // Worked out once per change of their inputs: a render pass asks for each several times.
    const SampledGroups& sampledGroups() const;
    SampledGroups workedOutSampledGroups() const;
    // Changes whenever anything the sampled groups read may have changed.
    quint64 sampledGroupsInputsRevision() const;
    bool hasListedTitle(const TmuxSession& session, const QUuid& serverId) const;
    // The sessions some workspace shows, their sockets canonical: another terminal shown where
    // it was filed is not listed again among the other terminals.
    QSet<SessionStateKey> sessionsShownInWorkspaces() const;
    std::optional<DeputyDirectoryCard> deputyDirectoryCard(const QString& slug,
                                                           const QUuid& serverId) const;

    const Sources m_sources;
    mutable SampledGroups m_sampledGroups;
    mutable std::optional<quint64> m_sampledGroupsRevision;
};

} // namespace pelicarte
