#pragma once

#include "PelicarteCore/concurrency/AppModelTaskScope.h"
#include "PelicarteCore/status/AwaitingState.h"
#include "PelicarteCore/tmux/AgentProfile.h"

#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace pelicarte {

class SSHConnection;

// What other features ask of the typing into an agent's pane: the paste of a text, the waits for
// the agent, the launcher check, the rename command and the exit keys.
class AgentDeliveryAsking {
public:
    // Types payload into the agent's input box through a named tmux buffer, presses Enter and
    // confirms the agent took it. Only a pane that shows an agent is typed into. A draft the person
    // left in the box holds the delivery unless their last keystroke there lies over 600 s back
    // (humanTypingRecency); then it is cleared and put back, unsent, afterwards. Throws
    // DispatchError, CancellationError or the error of a failed delivery command.
    virtual QCoro::Task<void> pasteIntoSession(std::shared_ptr<SSHConnection> connection,
                                               std::optional<QString> socketName,
                                               QString sessionName, QString payload,
                                               std::optional<double> humanTypingRecency,
                                               AppModelTaskScope scope = {}) = 0;
    // Delivers into a listed session once the agent's turn comes (at most 8 s of waiting).
    virtual QCoro::Task<void> sendText(QUuid serverId, QString sessionName,
                                       std::optional<QString> socketName, QString payload,
                                       AppModelTaskScope scope = {}) = 0;
    // Types "exit" and Enter; never throws.
    virtual QCoro::Task<void> sendExitKeys(std::shared_ptr<SSHConnection> connection,
                                           QString sessionName, std::optional<QString> socketName,
                                           AppModelTaskScope scope = {}) = 0;
    // Returns when the launcher resolves on the server outside /usr/bin and /bin; throws
    // DispatchError::managedLauncherUnavailable (an unsafe name before anything is sent) or the
    // probe's own error.
    virtual QCoro::Task<void>
    ensureManagedLauncherAvailable(std::shared_ptr<SSHConnection> connection, QString launcher,
                                   AppModelTaskScope scope = {}) = 0;
    // Captures the pane every 0.9 s until one of the profile's marks shows (true, after 0.4 s) or
    // the timeout passes (false). Throws only CancellationError and the sleep's errors.
    virtual QCoro::Task<bool> waitForAgentReady(std::shared_ptr<SSHConnection> connection,
                                                std::optional<QString> socketName,
                                                QString sessionName, double timeout,
                                                AgentProfile profile,
                                                AppModelTaskScope scope = {}) = 0;

    // What a wait takes for the typist's turn: the agent's ready prompt alone, or also a decision
    // it waits on, which an answer to the session is meant for.
    enum class SessionTurn { readyPrompt, readyPromptOrDecision };
    static bool isTurn(std::optional<AwaitingState> state, SessionTurn turn);
    // Waits at most 8 s for the turn; past the deadline it returns all the same.
    virtual QCoro::Task<void> waitForSessionTurn(const std::shared_ptr<SSHConnection>& connection,
                                                 const QString& sessionName,
                                                 const std::optional<QString>& socketName,
                                                 SessionTurn turn,
                                                 const AppModelTaskScope& scope) = 0;

    // ":" and "." become blanks, quotes go, blanks trimmed, at most 40 characters; none if empty.
    static std::optional<QString> sanitizedSessionName(const std::optional<QString>& suggested);
    // Types the agent's rename command and the new name into its prompt; false when the server is
    // unknown, the profile has no rename command, the pane shows no agent or a command failed.
    virtual QCoro::Task<bool> sendRenameCommand(QUuid serverId, QString sessionName,
                                                std::optional<QString> socketName, QString name,
                                                AgentProfile profile,
                                                AppModelTaskScope scope = {}) = 0;

protected:
    ~AgentDeliveryAsking() = default;
};

} // namespace pelicarte
