#pragma once

#include "PelicarteCore/concurrency/AppModelTaskScope.h"
#include "PelicarteCore/model/Clock.h"
#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/status/AwaitingState.h"
#include "PelicarteCore/tmux/AgentProfile.h"
#include "PelicarteKit/delivery/AgentDeliveryAsking.h"
#include "PelicarteKit/servers/ServerConnecting.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class FavoritesReading;
class SSHConnection;
class Sleeping;
class StatusSamplingReading;
class SavedServersReading;

// Typing text into an agent's pane: the paste with its draft protection and submission check,
// the waits for an agent's prompt, the keystrokes, the launcher check and the rename command.
class AgentDelivery : public QObject, public AgentDeliveryAsking {
    Q_OBJECT

public:
    // What a delivery reads: the saved servers, the sampled states, the recent use of sessions.
    struct Sources {
        ServerConnecting& connections;
        const SavedServersReading& savedServers;
        const StatusSamplingReading& statusSampling;
        const FavoritesReading& favorites;
        const Clock& clock;
        Sleeping& commandPollingSleep;
    };

    AgentDelivery(Sources sources);

    QCoro::Task<void> pasteIntoSession(std::shared_ptr<SSHConnection> connection,
                                       std::optional<QString> socketName, QString sessionName,
                                       QString payload, std::optional<double> humanTypingRecency,
                                       AppModelTaskScope scope = {}) override;
    // Up to three looks 0.6 s apart; Enter again while the text still stands in a ready agent's
    // box. Throws DispatchError::submitUnconfirmed or CancellationError.
    QCoro::Task<void> verifyReplySubmitted(std::shared_ptr<SSHConnection> connection,
                                           std::optional<QString> socketName, QString sessionName,
                                           QString payload, AppModelTaskScope scope = {});
    QCoro::Task<void> sendExitKeys(std::shared_ptr<SSHConnection> connection, QString sessionName,
                                   std::optional<QString> socketName,
                                   AppModelTaskScope scope = {}) override;
    QCoro::Task<void> ensureManagedLauncherAvailable(std::shared_ptr<SSHConnection> connection,
                                                     QString launcher,
                                                     AppModelTaskScope scope = {}) override;
    static QString managedLauncherProbe(const QString& launcher);
    static bool managedLauncherAvailable(const QString& probeOutput);
    QCoro::Task<bool> waitForAgentReady(std::shared_ptr<SSHConnection> connection,
                                        std::optional<QString> socketName, QString sessionName,
                                        double timeout, AgentProfile profile,
                                        AppModelTaskScope scope = {}) override;
    QCoro::Task<void> sendText(QUuid serverId, QString sessionName,
                               std::optional<QString> socketName, QString payload,
                               AppModelTaskScope scope = {}) override;
    QCoro::Task<void> waitForSessionTurn(const std::shared_ptr<SSHConnection>& connection,
                                         const QString& sessionName,
                                         const std::optional<QString>& socketName, SessionTurn turn,
                                         const AppModelTaskScope& scope) override;
    std::optional<double>
    secondsSinceLastHumanKeystroke(const QUuid& serverId, const QString& sessionName,
                                   const std::optional<QString>& socketName) const;
    // Every scalar but letters, marks and digits becomes "-": the session's part of buffer names.
    static QString bufferSafeSessionName(const QString& sessionName);
    QCoro::Task<bool> sendRenameCommand(QUuid serverId, QString sessionName,
                                        std::optional<QString> socketName, QString name,
                                        AgentProfile profile,
                                        AppModelTaskScope scope = {}) override;

private:
    // Whether a verdict shows an agent that can take text: busy, asking, ready or typed into.
    static bool showsAgentPrompt(std::optional<AwaitingState> state);
    // The classifier's verdict on a capture with escapes, an agent seen.
    static std::optional<AwaitingState> agentTextVerdict(const QString& escapedCapture);
    // Puts a set-aside draft back unsent; awaited by the paste and never cancelled by its caller.
    static QCoro::Task<void> restoreDraft(std::shared_ptr<SSHConnection> connection,
                                          std::optional<QString> socketName, QString sessionName,
                                          QString draft, QString buffer,
                                          std::optional<AppModelCommandHandler> interception);
    QCoro::Task<void> deliverThroughBuffer(const std::shared_ptr<SSHConnection>& connection,
                                           const std::optional<QString>& socketName,
                                           const QString& sessionName, const QString& payload,
                                           const QString& buffer, const AppModelTaskScope& scope);
    QCoro::Task<bool> typeRenameCommand(std::shared_ptr<SSHConnection> connection,
                                        std::optional<QString> socketName, QString sessionName,
                                        QString name, AgentProfile profile,
                                        AppModelTaskScope scope);
    // Loads text into the named buffer, pastes it, presses Enter and deletes the buffer: four
    // commands tagged with the operation's sites numbered from firstSite on.
    QCoro::Task<void> pasteThenEnter(const std::shared_ptr<SSHConnection>& connection,
                                     const std::optional<QString>& socketName,
                                     const QString& sessionName, const QString& text,
                                     const QString& buffer, const QString& operation, int firstSite,
                                     const AppModelTaskScope& scope);

    const Sources m_sources;
};

} // namespace pelicarte
