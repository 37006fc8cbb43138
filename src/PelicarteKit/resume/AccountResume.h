#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/notifications/AutoResumeInPlace.h"
#include "PelicarteKit/resume/AccountResumeAsking.h"
#include "PelicarteKit/resume/AccountResumeReading.h"
#include "PelicarteKit/servers/ServerConnecting.h"

#include "PelicarteCore/concurrency/AppModelTaskScope.h"
#include "PelicarteCore/concurrency/BackgroundCancellation.h"
#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/tmux/AgentProfile.h"

#include <QHash>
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

class AgentDeliveryAsking;
class PreferencesReading;
class ServerConnectionsReading;
class SessionLabelsReading;
class SessionNotificationsReading;
class SessionRecoveryReading;
class DiagnosticLog;
class SSHConnection;
class Sleeping;
class StatusSamplingReading;
class SavedServersReading;

// Bringing a conversation back inside its own session: a typed resume command, an exit and a
// restart on another agent account, and the automatic resume of exited or rate-limited agents.
class AccountResume : public QObject, public AccountResumeReading, public AccountResumeAsking {
    Q_OBJECT

public:
    // The published values are the model's children; the rest is read through the features and
    // functions given.
    struct Sources {
        ServerConnecting& connections;
        QObject* model = nullptr;
        const SavedServersReading& savedServers;
        const ServerConnectionsReading& serverConnections;
        const StatusSamplingReading& statusSampling;
        // Holds the preference that allows the automatic resume.
        const PreferencesReading& preferences;
        // The profile the session is taken to run (Claude Code when nothing tells), its
        // conversation and its provider's session.
        const SessionLabelsReading& labels;
        // The conversation a one-click recovery of the session would bring back, if any.
        const SessionRecoveryReading& recovery;
        const SessionNotificationsReading& notifications;
        // Waits for the agent of a resumed session to be ready.
        AgentDeliveryAsking& delivery;
        DiagnosticLog& log;
        Sleeping& commandPollingSleep;
        // The model's cancellation of background work, joined with the task's own stop.
        BackgroundCancellation backgroundCancellation;
    };

    explicit AccountResume(Sources sources);

private:
    // First, since the published values are built on its model.
    const Sources m_sources;

    // The last error of each session's switch, keyed by the session's steering storage key.
    Published<QHash<QString, QString>> m_resumeOnAnotherAccountErrors{m_sources.model, {}};

public:
    const Published<QHash<QString, QString>>& resumeOnAnotherAccountErrors() const override {
        return m_resumeOnAnotherAccountErrors;
    }

    QCoro::Task<InPlaceResumeResult> resumeInPlace(QUuid serverId, QString sessionName,
                                                   std::optional<QString> socketName,
                                                   QString command,
                                                   AppModelTaskScope scope = {}) override;
    QCoro::Task<ResumeOnAnotherAccountResult>
    resumeOnAnotherAccount(QUuid serverId, QString sessionName, std::optional<QString> socketName,
                           QString displayName, QString account,
                           AppModelTaskScope scope = {}) override;
    std::optional<QString>
    resumeOnAnotherAccountError(const QUuid& serverId, const QString& sessionName,
                                const std::optional<QString>& socketName) const override;

    void considerAutoResumeInPlace(const SessionStateKey& key, AutoResumeTrigger trigger);
    // The session left its shell for an agent again: its automatic resumes start over.
    void resetAutoResumeInPlace(const SessionStateKey& key);
    AutoResumeInPlace& autoResumeInPlace() { return m_autoResumeInPlace; }
    bool isAutoResumedInPlace(const SessionStateKey& key) const {
        return m_sessionsAutoResumedInPlace.contains(key);
    }
    int autoResumeAttemptCount(const SessionStateKey& key) const {
        return m_autoResumeAttemptCounts.value(key);
    }

Q_SIGNALS:
    // Once at the end of every automatic resume attempt that got past its start.
    void automaticResumeAttemptDidComplete();

private:
    void resumeRateLimited(const SessionStateKey& key);
    void resumeDeadShell(const SessionStateKey& key);
    // Runs the typing command under the site tag, then waits up to 45 s for the agent to be ready.
    QCoro::Task<bool> typeResumeAndAwaitAgent(Server server, QString site, QString command,
                                              QString sessionName,
                                              std::optional<QString> socketName,
                                              AgentProfile profile, AppModelTaskScope scope);

    struct AutoResumeAttempt {
        SessionStateKey key;
        AutoResumeTrigger trigger;
        Server server;
        QString conversationId;
        int delayMs;
        CancellationToken cancellation;
    };
    QCoro::Task<void> runAutoResumeAttempt(AutoResumeAttempt attempt);
    QCoro::Task<void> typeAutoResumeCommand(const AutoResumeAttempt& attempt);
    void cancelAutomaticResumeAttempt(const SessionStateKey& key);

    // The conversation a one-click recovery of the session would bring back, if any.
    std::optional<QString> recoverableConversationId(const SessionStateKey& key) const;
    QSet<SessionStateKey> m_sessionsAutoResumedInPlace;
    QHash<SessionStateKey, int> m_autoResumeAttemptCounts;
    AutoResumeInPlace m_autoResumeInPlace;
};

} // namespace pelicarte
