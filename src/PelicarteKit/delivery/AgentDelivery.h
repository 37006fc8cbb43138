#pragma once

#include "PelicarteCore/concurrency/AppModelTaskScope.h"
#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/status/AwaitingState.h"
#include "PelicarteCore/tmux/AgentProfile.h"
#include "PelicarteKit/events/Clock.h"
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
class AgentDelivery : public QObject {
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

    // Types payload into the agent's input box through a named tmux buffer, presses Enter and
    // confirms the agent took it. Only a pane that shows an agent is typed into. A draft the person
    // left in the box holds the delivery unless their last keystroke there lies over 600 s back
    // (humanTypingRecency); then it is cleared and put back, unsent, afterwards. Throws
    // DispatchError, CancellationError or the error of a failed delivery command.
    QCoro::Task<void> pasteIntoSession(std::shared_ptr<SSHConnection> connection,
                                       std::optional<QString> socketName, QString sessionName,
                                       QString payload, std::optional<double> humanTypingRecency,
                                       AppModelTaskScope scope = {});
    // Up to three looks 0.6 s apart; Enter again while the text still stands in a ready agent's
    // box. Throws DispatchError::submitUnconfirmed or CancellationError.
    QCoro::Task<void> verifyReplySubmitted(std::shared_ptr<SSHConnection> connection,
                                           std::optional<QString> socketName, QString sessionName,
                                           QString payload, AppModelTaskScope scope = {});
    // Types "exit" and Enter; never throws.
    QCoro::Task<void> sendExitKeys(std::shared_ptr<SSHConnection> connection, QString sessionName,
                                   std::optional<QString> socketName, AppModelTaskScope scope = {});
    // Returns when the launcher resolves on the server outside /usr/bin and /bin; throws
    // DispatchError::managedLauncherUnavailable (an unsafe name before anything is sent) or the
    // probe's own error.
    QCoro::Task<void> ensureManagedLauncherAvailable(std::shared_ptr<SSHConnection> connection,
                                                     QString launcher,
                                                     AppModelTaskScope scope = {});
    static QString managedLauncherProbe(const QString& launcher);
    static bool managedLauncherAvailable(const QString& probeOutput);
    // Captures the pane every 0.9 s until one of the profile's marks shows (true, after 0.4 s) or
    // the timeout passes (false). Throws only CancellationError and the sleep's errors.
    QCoro::Task<bool> waitForAgentReady(std::shared_ptr<SSHConnection> connection,
                                        std::optional<QString> socketName, QString sessionName,
                                        double timeout, AgentProfile profile,
                                        AppModelTaskScope scope = {});
    // Delivers into a listed session once the agent's turn comes (at most 8 s of waiting).
    QCoro::Task<void> sendText(QUuid serverId, QString sessionName,
                               std::optional<QString> socketName, QString payload,
                               AppModelTaskScope scope = {});
    // What a wait takes for the typist's turn: the agent's ready prompt alone, or also a decision
    // it waits on, which an answer to the session is meant for.
    enum class SessionTurn { readyPrompt, readyPromptOrDecision };
    static bool isTurn(std::optional<AwaitingState> state, SessionTurn turn);
    // Waits at most 8 s for the turn; past the deadline it returns all the same.
    QCoro::Task<void> waitForSessionTurn(const std::shared_ptr<SSHConnection>& connection,
                                         const QString& sessionName,
                                         const std::optional<QString>& socketName, SessionTurn turn,
                                         const AppModelTaskScope& scope);
    std::optional<double>
    secondsSinceLastHumanKeystroke(const QUuid& serverId, const QString& sessionName,
                                   const std::optional<QString>& socketName) const;
    // ":" and "." become blanks, quotes go, blanks trimmed, at most 40 characters; none if empty.
    static std::optional<QString> sanitizedSessionName(const std::optional<QString>& suggested);
    // Every scalar but letters, marks and digits becomes "-": the session's part of buffer names.
    static QString bufferSafeSessionName(const QString& sessionName);
    // Types the agent's rename command and the new name into its prompt; false when the server is
    // unknown, the profile has no rename command, the pane shows no agent or a command failed.
    QCoro::Task<bool> sendRenameCommand(QUuid serverId, QString sessionName,
                                        std::optional<QString> socketName, QString name,
                                        AgentProfile profile, AppModelTaskScope scope = {});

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
