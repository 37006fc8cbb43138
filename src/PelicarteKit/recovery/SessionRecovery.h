#pragma once

#include "PelicarteCore/model/Clock.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/recovery/OneClickRecoverOutcome.h"
#include "PelicarteKit/recovery/QuickRecoveryTarget.h"
#include "PelicarteKit/recovery/SessionRecoveryAsking.h"
#include "PelicarteKit/recovery/SessionRecoveryReading.h"
#include "PelicarteKit/servers/ConnectionStateAttempt.h"
#include "PelicarteKit/servers/ServerConnecting.h"

#include "PelicarteCore/concurrency/AppModelTaskScope.h"
#include "PelicarteCore/diagnostics/ConnectionDiagnostic.h"
#include "PelicarteCore/model/ProviderSessionRef.h"
#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteCore/presentation/SessionWriteSource.h"
#include "PelicarteCore/tmux/KCRScriptParser.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class ConnectionState;
class DetachedConversationsReading;
class DetachedRefreshing;
class OtherTerminalsMembership;
class Sleeping;
class SessionCreationAsking;
class StatusSamplingAsking;
class SSHConnection;
class TmuxService;
class WorkspaceListAsking;
class WorkspaceListReading;
class SavedServersReading;
class SessionDiscoveryAsking;
class SessionDiscoveryReading;
class SessionLabelsReading;
class SessionTitlesAsking;
class SessionTitlesReading;

// Recovering conversations into new sessions: the listing of what a server can resume, the
// recovery through the launchers, the one-click recovery of an ended session and marking a
// session done.
class SessionRecovery : public QObject,
                        public SessionRecoveryReading,
                        public SessionRecoveryAsking {
    Q_OBJECT

public:
    struct Sources {
        const SessionDiscoveryReading& directory;
        const SavedServersReading& savedServers;
        ServerConnecting& connections;
        const WorkspaceListReading& workspaceList;
        WorkspaceListAsking& workspaceListAsking;
        // The sessions a fresh listing never files into the default workspace.
        const OtherTerminalsMembership& otherTerminals;
        const SessionTitlesReading& sessionTitles;
        SessionTitlesAsking& sessionTitlesAsking;
        // A detached recovery starts from its best listed copy.
        const DetachedConversationsReading& detachedConversations;
        // The roster, rebuilt after a recovery.
        DetachedRefreshing& detachedRefreshing;
        SessionCreationAsking& sessionCreation;
        StatusSamplingAsking& statusSamplingAsking;
        // The agents, conversations and owners of sessions, and which titles name them.
        const SessionLabelsReading& labels;
        const Clock& clock;
        Sleeping& commandPollingSleep;
        // Merges a recovery's fresh listing with what the server showed and publishes it.
        SessionDiscoveryAsking& discovery;
    };

    explicit SessionRecovery(Sources sources);

    // Conversation ids, and terminal identities of one-click recoveries, being recovered now;
    // only a RecoveryClaim adds or removes one.
    const Published<QSet<QString>>& recoveringConversationIds() const override {
        return m_recoveringConversationIds;
    }
    const Published<QSet<QString>>& recoveringTerminalIds() const {
        return m_recoveringTerminalIds;
    }

    // Both start the conversation again in a new session on the default socket, file it and
    // give its name; none when the launcher is missing, the command unsafe, the session never
    // showed or the work failed (the reason is in the connection state). Throw only
    // CancellationError.
    QCoro::Task<std::optional<QString>> recoverClaudeSession(QUuid serverId, QString sessionId,
                                                             std::optional<QString> ownerUser,
                                                             std::optional<QUuid> fileInto,
                                                             AppModelTaskScope scope = {});
    QCoro::Task<std::optional<QString>> recoverAgentSession(QUuid serverId,
                                                            KCRScriptParser::Entry entry,
                                                            std::optional<QUuid> fileInto,
                                                            AppModelTaskScope scope = {}) override;
    // Either of them, for the detached conversation's first available listed copy.
    QCoro::Task<std::optional<QString>>
    recoverDetachedConversation(DetachedConversationRef ref,
                                std::optional<QUuid> fileInto) override;
    QCoro::Task<QList<KCRScriptParser::Entry>>
    listRecoverableSessions(QUuid serverId, AppModelTaskScope scope = {}) override;
    // The Claude Code conversations only, in the launcher's order.
    QCoro::Task<QList<KCRScriptParser::Entry>>
    listRecoverableClaudeSessions(QUuid serverId, AppModelTaskScope scope = {});
    static void sortRecoverableSessions(QList<KCRScriptParser::Entry>& entries);
    // "recover-" and the id's first 8 characters; numbered from 2 when the last listing has it.
    QString recoveredSessionName(const QUuid& serverId, const QString& conversationId) const;
    static bool isSessionUUID(const QString& text);

    QCoro::Task<MarkDoneResult> markSessionDone(QUuid serverId, QString sessionName,
                                                std::optional<QString> socketName,
                                                QString displayName,
                                                AppModelTaskScope scope = {}) override;
    // The names between the probe's markers; none when a marker is missing or out of order.
    static std::optional<QSet<QString>> parseTmuxSessionNames(const QString& probeOutput);

    QuickRecoveryTarget
    quickRecoveryTarget(const QUuid& serverId, const QString& sessionName,
                        const std::optional<QString>& socketName) const override;
    QCoro::Task<OneClickRecoverOutcome> quickRecoverSession(QUuid serverId, QString sessionName,
                                                            std::optional<QString> socketName,
                                                            std::optional<QUuid> fileInto,
                                                            AppModelTaskScope scope = {});
    QCoro::Task<OneClickRecoverOutcome>
    quickRecoverClaudeSession(QUuid serverId, QString sessionName,
                              std::optional<QString> socketName, std::optional<QUuid> fileInto,
                              std::optional<ProviderSessionRef> providerRef,
                              AppModelTaskScope scope = {}) override;
    std::optional<OneClickRecoverHint>
    oneClickRecoverHint(const QUuid& serverId, const QString& sessionName,
                        const std::optional<QString>& socketName) const override;

private:
    // Runs the listing over one connection to the saved server; empty for an unsaved server.
    using Listing =
        std::function<QCoro::Task<QList<KCRScriptParser::Entry>>(const TmuxService& service)>;
    QCoro::Task<QList<KCRScriptParser::Entry>> listOnServer(QUuid serverId, Listing listing);
    // Every agent's listing, sorted; throws the first error when none answered.
    QCoro::Task<QList<KCRScriptParser::Entry>> listEveryAgent(const TmuxService& service,
                                                              CancellationToken cancellation);

    // A recovery's new session on the default socket: launcher check, start, presence poll and
    // listing; filed when it showed. The connection's tmux service follows for the caller.
    struct RecoveryStart {
        QString site;
        QString launcherCheck;
        std::function<std::optional<QString>(const QString& launcherPath)> startCommand;
    };
    // "bash -lc 'command -v <launcher>' 2>/dev/null || true": the path, or nothing.
    static QString recoveryLauncherCheck(const QString& launcher);
    enum class RecoveredSessionStart { launcherMissing, notShown, shown };
    using AfterFiling = std::function<QCoro::Task<void>(const TmuxService&)>;
    QCoro::Task<RecoveredSessionStart>
    startRecoveredSession(const Server& server, const ConnectionStateAttempt& attempt, QString name,
                          RecoveryStart start, std::optional<QUuid> fileInto,
                          AfterFiling afterFiling, AppModelTaskScope scope);
    // The start under a recovery's new-terminal attempt; the name when the session showed.
    QCoro::Task<std::optional<QString>>
    recoverUnderNewTerminalAttempt(Server server, QString name, RecoveryStart start,
                                   std::optional<QUuid> fileInto, AfterFiling afterFiling,
                                   AppModelTaskScope scope);
    QCoro::Task<OneClickRecoverOutcome>
    quickRecoverClaudeSessionOn(Server server, QString sessionName,
                                std::optional<QString> socketName, std::optional<QUuid> fileInto,
                                ProviderSessionRef ref, AppModelTaskScope scope);
    void persistConversationId(const QString& conversationId, const QUuid& serverId,
                               const QString& sessionName, const std::optional<QString>& socketName,
                               const std::optional<QString>& ownerUser);

    const Sources m_sources;
    friend class RecoveryClaim;
    Published<QSet<QString>> m_recoveringConversationIds{this, {}};
    Published<QSet<QString>> m_recoveringTerminalIds{this, {}};
};

} // namespace pelicarte
