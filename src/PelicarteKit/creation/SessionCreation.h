#pragma once

#include "PelicarteCore/model/Clock.h"
#include "PelicarteKit/creation/DuplicateSessionRunning.h"
#include "PelicarteKit/creation/MissingLauncherHint.h"
#include "PelicarteKit/creation/SessionCreationAsking.h"
#include "PelicarteKit/creation/SessionCreationReading.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/servers/ConnectionStateAttempt.h"
#include "PelicarteKit/servers/ServerConnecting.h"

#include "PelicarteCore/concurrency/AppModelTaskScope.h"
#include "PelicarteCore/concurrency/BackgroundCancellation.h"
#include "PelicarteCore/diagnostics/ConnectionDiagnostic.h"
#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/model/SessionWindowKey.h"
#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteCore/policy/SessionConnectionInfo.h"
#include "PelicarteCore/presentation/SessionWriteSource.h"
#include "PelicarteCore/tmux/DuplicateSession.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class AgentDeliveryAsking;
class ConnectionState;
class DiagnosticLog;
class SSHConnection;
class SavedServersReading;
class SessionDiscoveryAsking;
class SessionDiscoveryReading;
class SessionTitlesAsking;
class FavoritesReading;
class ListedSessionIndexReading;
class OtherTerminalsMembership;
class PreferencesReading;
class SessionLabelsReading;
class Sleeping;
class WorkspaceListAsking;
class WorkspaceListReading;

// New sessions, duplicates and new agent sessions: the name proposal, the one-round-trip creation
// with its launcher checks, the duplicate and its status, and the agent session a delivery starts.
class SessionCreation : public QObject,
                        public SessionCreationReading,
                        public SessionCreationAsking {
    Q_OBJECT

public:
    // The published values are the model's children; the rest is read through the features given.
    struct Sources {
        QObject* model = nullptr;
        const SessionDiscoveryReading& directory;
        const SavedServersReading& savedServers;
        ServerConnecting& connections;
        // Where a duplicate's script runs.
        DuplicateSessionRunning& duplicates;
        // Publishes a creation's fresh listing and the sessions it started before a listing tells.
        SessionDiscoveryAsking& discovery;
        const WorkspaceListReading& workspaceList;
        WorkspaceListAsking& workspaceListAsking;
        // The sessions a fresh listing never files into the default workspace.
        const OtherTerminalsMembership& otherTerminals;
        const PreferencesReading& preferences;
        const FavoritesReading& favorites;
        AgentDeliveryAsking& agentDelivery;
        SessionTitlesAsking& titles;
        // How to reach a session that is duplicated.
        const SessionLabelsReading& labels;
        // Where a refused session name is told.
        DiagnosticLog& log;
        // The socket of the account sessions, where new agent sessions start.
        QString agentSocketName;
        const Clock& clock;
        QDateTime runStartedAt;
        Sleeping& loopSleep;
        Sleeping& commandPollingSleep;
        // The cancellation of a background follow-up: its stop, or the model's.
        BackgroundCancellation backgroundCancellation;
        // The sessions of the servers' last listings.
        const ListedSessionIndexReading& listedSessions;
    };

    explicit SessionCreation(Sources sources);

private:
    // First, since the published values are built on its model.
    const Sources m_sources;

public:
    const Published<std::optional<SessionWindowKey>>& pendingDuplicateWindow() const override {
        return m_pendingDuplicateWindow;
    }
    void noteDuplicateWindowOpened(const SessionWindowKey& key) override;
    const Published<bool>& duplicateInFlight() const override { return m_duplicateInFlight; }
    const Published<std::optional<QString>>& duplicateStatusMessage() const override {
        return m_duplicateStatusMessage;
    }
    // A duplicate's start, told with its name, and its end; a cancelled one leaves no text.
    void noteDuplicateStarted(const QString& displayName);
    void noteDuplicateEnded(bool cancelled);
    const Published<std::optional<MissingLauncherHint>>& missingLauncherHint() const override {
        return m_missingLauncherHint;
    }
    void noteMissingLauncher(const MissingLauncherHint& hint);
    void dismissMissingLauncherHint(const QUuid& serverId, const QString& sessionName) override;

    QCoro::Task<std::optional<QString>> createSession(QUuid serverId, NewSessionRequest request,
                                                      AppModelTaskScope scope = {}) override;
    // The first "work-<n>" (1 to 999) the server's last listing lacks on the default socket.
    QString suggestedNewSessionName(const QUuid& serverId) const;
    QCoro::Task<bool> pollForNewTmuxSession(std::shared_ptr<SSHConnection> connection,
                                            QString sessionName, double timeoutSeconds,
                                            std::optional<QString> socketName,
                                            AppModelTaskScope scope = {}) override;
    static std::optional<QString> sendKeysCommand(const QString& sessionName,
                                                  const QString& command,
                                                  const std::optional<QString>& socketName);
    // The program a launcher command line runs: its first word without "=".
    static std::optional<QString> launcherBaseCommand(const QString& command);
    static bool detectMissingLauncher(const QString& paneText, const QString& baseCommand);
    QCoro::Task<std::optional<QString>>
    underNewTerminalAttempt(QUuid serverId, NewTerminalStart start,
                            SessionWriteSource source = SessionWriteSource::newTerminal) override;
    void noteStartedSession(const QUuid& serverId, const QString& name,
                            const std::optional<QString>& socketName,
                            const QString& command) override;
    void fileNewSession(const QUuid& serverId, const QString& name,
                        const std::optional<QString>& socketName,
                        const std::optional<QUuid>& workspaceId) override;

    void duplicateSession(const QUuid& serverId, const QString& sessionName,
                          const std::optional<QString>& socketName,
                          const QString& displayName) override;
    void finishDuplicate(const DuplicateSession::Result& result, const QUuid& serverId,
                         const QString& displayName);

    QCoro::Task<QString> createAgentSessionAndSend(std::optional<QString> suggestedName,
                                                   QString payload,
                                                   AppModelTaskScope scope = {}) override;
    std::optional<QUuid> doSomethingForMeTargetServerId() const override;
    std::optional<QUuid> newSessionRecentServerId() const override;
    std::optional<QUuid> newSessionDefaultServerId() const override;

private:
    struct CreationFollowUp {
        std::shared_ptr<SSHConnection> connection;
        ConnectionStateAttempt attempt;
        QUuid serverId;
        QString name;
        TmuxSession provisional;
        QString command;
        // The creation's command hooks, carried over with the follow-up's own cancellation.
        AppModelTaskScope scope;
    };

    QCoro::Task<std::optional<QString>> createSessionOn(const Server& server,
                                                        const ConnectionStateAttempt& attempt,
                                                        const NewSessionRequest& request,
                                                        const AppModelTaskScope& scope);
    QCoro::Task<void> followUpCreation(CreationFollowUp followUp, CancellationToken cancellation);
    // The roster entry of a session started now, until a listing gives its own.
    TmuxSession startedSession(const QString& name, const std::optional<QString>& socketName,
                               const QString& command) const;
    static bool containsToken(const QString& token, const QString& text);

    QCoro::Task<void> runDuplicate(DuplicateSession::Input input, QUuid serverId,
                                   QString displayName, CancellationToken cancellation);
    void setDuplicateStatus(const QString& text);
    void scheduleClearDuplicateStatus();
    static QString humanizeDuplicateError(const QString& reason);

    // The suggested name, else "<name>-2", "-3"…: the first no session of the socket has.
    QCoro::Task<QString> freeSessionName(std::shared_ptr<SSHConnection> connection, QString name,
                                         QString socketName, AppModelTaskScope scope);

    Published<std::optional<SessionWindowKey>> m_pendingDuplicateWindow{m_sources.model, {}};
    Published<bool> m_duplicateInFlight{m_sources.model, false};
    Published<std::optional<QString>> m_duplicateStatusMessage{m_sources.model, {}};
    Published<std::optional<MissingLauncherHint>> m_missingLauncherHint{m_sources.model, {}};
    // The latest scheduled clearing of the duplicate status text: only it may clear the text.
    std::optional<QUuid> m_duplicateStatusClearToken;
};

} // namespace pelicarte
