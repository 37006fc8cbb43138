#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/detached/OrganizerChatting.h"
#include "PelicarteKit/upkeep/SessionUpkeepAsking.h"

#include "PelicarteCore/concurrency/AppModelTaskScope.h"
#include "PelicarteCore/dispatch/OpenAIChatRequest.h"
#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteCore/model/Workspace.h"
#include "PelicarteCore/tmux/AgentProfile.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class GatewayClientsAsking;
class AgentDeliveryAsking;
class GatewaySessionReading;
class OpenAIChatClienting;
class PreferencesReading;
class SSHConnection;
class SavedServersReading;
class ServerConnectionsAsking;
class SessionDiscoveryReading;
class SessionTitlesReading;
class SessionLabelsReading;
class SessionRefreshing;
class Sleeping;
class StatusSamplingReading;
class WorkspaceListAsking;
class WorkspaceListReading;

// The upkeep of sessions: after a server's sweep the derived-name reconciliation types the shown
// name into agents that lack a title of their own, and the organizer names sessions that still
// show a generic title and files sessions out of the catch-all workspace; on the user's command
// bulk categorising files the sessions of whole workspaces and the clean-up closes a workspace's
// empty shells. What it remembers is kept in memory only: a restart lets every session qualify
// again.
class SessionUpkeep : public QObject, public OrganizerChatting, public SessionUpkeepAsking {
    Q_OBJECT

public:
    // The catch-all workspace; compared ignoring case, it is never a target of AI filing.
    static constexpr const char* catchAllWorkspaceName = "Default";
    static bool isCatchAllWorkspace(const QString& name);

    // The features read, and what other features work out for a session.
    struct Sources {
        // Whose full sweeps set off the organizer and the reconciliation, and which refreshes the
        // servers a clean-up typed into.
        SessionRefreshing& discovery;
        const SessionDiscoveryReading& directory;
        const SavedServersReading& savedServers;
        // Its workspaces are filed into and its bulk flags set.
        const WorkspaceListReading& workspaces;
        WorkspaceListAsking& workspacesAsking;
        const StatusSamplingReading& statusSampling;
        const PreferencesReading& preferences;
        // The titles the sessions' agents report.
        const SessionTitlesReading& titles;
        // The one display name of a listed session.
        const SessionLabelsReading& labels;
        // Its key is read at the start of each run.
        std::shared_ptr<const GatewaySessionReading> gatewaySession;
        // Its "pelicarte.organizing" client, made on first use and kept.
        GatewayClientsAsking& gateway;
        // The clean-up's connections: only their leases.
        const ServerConnectionsAsking& connections;
        // Types the agent's rename command and the name into its prompt, and "exit" and Enter.
        AgentDeliveryAsking& delivery;
        // The clean-up's pause after each exit.
        Sleeping& pause;
    };

    explicit SessionUpkeep(Sources sources);

    // The fingerprint of the activity each session's latest naming or filing question was asked on.
    const QHash<SessionStateKey, size_t>& organizerNameFingerprints() const { return m_organizerNameFingerprints; }

    // Present only while an all-workspaces run goes on: the sessions any bulk run asked about.
    const std::optional<QSet<SessionStateKey>>& bulkSweepHandledKeys() const { return m_bulkSweepHandledKeys; }

    // The organizer's and bulk categorising's gateway client.
    std::shared_ptr<OpenAIChatClienting> organizerChat();
    // The organizer client's reply, or none when the call failed; throws only CancellationError.
    QCoro::Task<std::optional<QString>> askOrganizerChat(OpenAIChatRequest request,
                                                         QString apiKey) override;

    // After a server's sweep: names and files at most two of its sessions, asking the AI gateway
    // once for each.
    QCoro::Task<void> runSessionOrganizer(QUuid serverId);
    // After a server's sweep: types the shown name into each ready agent once, while the agent's
    // own title is missing or only its default one.
    QCoro::Task<void> reconcileDerivedSessionNames(QUuid serverId);
    QCoro::Task<void> autoCategorizeAllSessions(QUuid workspaceId) override;
    QCoro::Task<void> autoCategorizeAllWorkspaces() override;
    QCoro::Task<void> cleanUpContentlessSessions(QUuid workspaceId,
                                                 AppModelTaskScope scope = {}) override;

private:
    // After a server's full sweep: the organizer and the reconciliation, each on its own while the
    // upkeep is there; each reads its settings itself.
    void followSweep(const QUuid& serverId);
    void startDetached(QCoro::Task<void> (SessionUpkeep::*step)(QUuid), const QUuid& serverId);

    // One session the organizer looks at, with what the run fixed for it.
    struct OrganizerVisit {
        SessionStateKey key;
        std::optional<QString> currentCommand;
        QString activity;
        QString apiKey;
        QStringList allowedWorkspaces;
    };
    // The signed-in gateway key, empty when there is none.
    QString signedInKey() const;
    bool wantsOrganizerName(const OrganizerVisit& visit, const TmuxSession& session) const;
    bool wantsOrganizerFiling(const OrganizerVisit& visit,
                              const QSet<SessionStateKey>& inCatchAll) const;
    QCoro::Task<void> organizerNameSession(const OrganizerVisit& visit);
    // False when the agent's rename command and the name were not typed.
    QCoro::Task<bool> sendRenameCommand(const SessionStateKey& key, const QString& name,
                                        const AgentProfile& profile);
    QCoro::Task<void> organizerFileSession(const OrganizerVisit& visit);
    // Whether the session's pane was last classified agentReady.
    bool isAgentReady(const SessionStateKey& key) const;

    // The filed sessions of one server whose sampled screen holds enough activity to ask about.
    QHash<SessionStateKey, QString> bulkScrollbacks(const QList<WorkspaceItem>& items,
                                                    const QUuid& serverId) const;
    // Asks about one filed session and moves it where a clear answer puts it.
    QCoro::Task<void> categorizeItem(const Workspace& sorted, const QStringList& allowed,
                                     const SessionStateKey& key, const QString& activity,
                                     const QString& apiKey);

    // One clean-up run.
    struct CleanUpRun {
        // The workspace's items as the run found them, by server, each server's in filing order.
        QList<std::pair<QUuid, QList<WorkspaceItem>>> groups;
        int handled = 0;
        QList<QUuid> touchedServers;
    };
    // Visits the servers one connection at a time; throws CancellationError when cancelled.
    QCoro::Task<void> cleanUpServers(CleanUpRun& run, AppModelTaskScope scope);
    // One server's items on its open connection; false when the run's limit ended the run.
    QCoro::Task<bool> cleanUpItems(std::shared_ptr<SSHConnection> connection, QUuid serverId,
                                   const QList<WorkspaceItem>& items, CleanUpRun& run,
                                   AppModelTaskScope scope);
    // One contentless session: exit, and a second exit when it is still there and still empty.
    QCoro::Task<void> closeShell(std::shared_ptr<SSHConnection> connection, WorkspaceItem item,
                                 AppModelTaskScope scope);
    QCoro::Task<void> exitThenPause(std::shared_ptr<SSHConnection> connection, WorkspaceItem item,
                                    AppModelTaskScope scope);

    // Every workspace's name but the catch-all's, in stored order.
    QStringList filingTargetNames() const;
    // The first workspace of that name, compared ignoring case.
    std::optional<QUuid> workspaceNamed(const QString& name) const;

    const Sources m_sources;
    // Servers whose organizer run is in progress.
    QSet<QUuid> m_organizerRunningServers;
    // The fingerprint of the activity each session's latest naming or filing question was asked on.
    QHash<SessionStateKey, size_t> m_organizerNameFingerprints;
    QHash<SessionStateKey, size_t> m_organizerFileFingerprints;
    // Sessions whose model-made name reached the agent: never named again.
    QSet<SessionStateKey> m_organizerNamedKeys;
    // Filing questions since the session's last move that moved nothing; absent means 0.
    QHash<SessionStateKey, int> m_organizerFileUnclearCounts;
    // The name the reconciliation last delivered to each session's agent.
    QHash<SessionStateKey, QString> m_reconciledRenameByKey;
    // Servers whose reconciliation run is in progress.
    QSet<QUuid> m_reconcilingRenameServers;
    // Present only while an all-workspaces run goes on: the sessions any bulk run asked about.
    std::optional<QSet<SessionStateKey>> m_bulkSweepHandledKeys;
};

} // namespace pelicarte
