// Instructions and menu digits typed into agents' prompts.
#include "PelicarteKit/model/AgentDelivery.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/DispatchError.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionNotifications.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/status/AwaitingPrompt.h"
#include "PelicarteCore/status/SessionStatus.h"
#include "PelicarteCore/tmux/TmuxCommands.h"

namespace pelicarte {

namespace {

constexpr int instructionCaptureLines = 200;
// Waited before each of the two looks that follow a digit, so a menu is given this delay twice
// before the send counts as failed.
constexpr quint64 digitSettle = 600'000'000;

// Shared by both senders, so that an instruction and a digit are judged on the same kind of plain
// capture.
QString instructionCapture(const QString& sessionName, const std::optional<QString>& socketName) {
    return TmuxCommands::capturePaneScrollbackPlain(sessionName, socketName,
                                                    instructionCaptureLines);
}

} // namespace

// ---- Instructions ----

QCoro::Task<InstructionSendResult> AppModel::sendInstruction(QUuid serverId, QString sessionName,
                                                             std::optional<QString> socketName,
                                                             QString text,
                                                             AppModelTaskScope scope) {
    // The trimmed text is also what gets pasted. Blank text fails before any connection is opened.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return InstructionSendResult::failed;
    const Server* found = savedServer(serverId);
    if (!found)
        co_return InstructionSendResult::failed;
    // Copied because the coroutine suspends below, and the pointer into the saved servers need not
    // stay valid while other code runs.
    const Server server = *found;
    // The handler only stores the exception; it is sorted into cancelled or failed after the try
    // block, when the connection's scope has already ended.
    std::exception_ptr failure;
    try {
        const std::shared_ptr<SSHConnection> connection =
            co_await whileAlive(this, connectTo(server));
        // Lives until the end of the try block, so its destructor runs on every way out, early
        // returns and exceptions included.
        const BackgroundClose closing{connection};
        const auto state =
            statusSampling().sessionStates.get().constFind({serverId, sessionName, socketName});
        // A session last seen ready skips the wait for its turn; an unknown state waits like a
        // busy one. The iterator is used up before the next co_await, since the published map may
        // change during a suspension.
        if (state == statusSampling().sessionStates.get().cend() ||
            *state != AwaitingState::agentReady)
            co_await whileAlive(this, agentDelivery().waitForSessionTurn(connection, sessionName,
                                                                         socketName, scope));
        const std::optional<QString> screen = co_await whileAlive(
            this,
            connection->runCommandOptional(QStringLiteral("sendInstruction#01"),
                                           instructionCapture(sessionName, socketName), scope));
        // Without a screen nothing can be said about what would receive the text, so nothing is
        // pasted.
        if (!screen)
            co_return InstructionSendResult::failed;
        // Checked after the wait, because the agent may have exited in the meantime. Text pasted
        // at a bare shell would be run as a command.
        if (SessionStatus::detect({.scrollbackTail = *screen, .hasEverSeenAgent = true}) ==
            AwaitingState::shellAfterAgent)
            co_return InstructionSendResult::sessionEnded;
        co_await whileAlive(this,
                            agentDelivery().pasteIntoSession(connection, socketName, sessionName,
                                                             trimmed, std::nullopt, scope));
        co_return InstructionSendResult::sent;
    } catch (const DispatchError& error) {
        // An unconfirmed submit is the one error that falls out of the try block with no failure
        // stored, and so the one path to the notification below. The text may have arrived, so
        // calling it failed would invite a second send.
        if (error.kind() != DispatchError::Kind::submitUnconfirmed)
            co_return InstructionSendResult::failed;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return isCancellation(failure) ? InstructionSendResult::cancelled
                                          : InstructionSendResult::failed;
    sessionNotifications().postReplyDeliveryUnconfirmedNotification(serverId, sessionName,
                                                                    socketName);
    co_return InstructionSendResult::deliveryUnconfirmed;
}

// ---- Menu digits ----

QCoro::Task<SelectionDigitSendResult>
AppModel::sendSelectionDigit(QUuid serverId, QString sessionName, std::optional<QString> socketName,
                             int digit, AppModelTaskScope scope) {
    // Built before connecting, so a digit that yields no command fails without touching the
    // server.
    const std::optional<QString> keystroke =
        TmuxCommands::selectionDigitKeystrokeCommand(sessionName, digit, socketName);
    const Server* found = savedServer(serverId);
    if (!keystroke || !found)
        co_return SelectionDigitSendResult::failed;
    const Server server = *found;
    const QString capture = instructionCapture(sessionName, socketName);
    std::exception_ptr failure;
    try {
        const std::shared_ptr<SSHConnection> connection =
            co_await whileAlive(this, connectTo(server));
        const BackgroundClose closing{connection};
        // Captures the connection, the command and the scope by reference, so it may only be used
        // inside this try block.
        const auto look = [&](const char* site) {
            return whileAlive(this,
                              connection->runCommandOptional(QLatin1String(site), capture, scope));
        };
        // The baseline has to be taken before the key is typed, or there would be nothing to
        // compare with. A screen that could not be read counts as empty, and the digit is still
        // sent.
        const QString before = (co_await look("sendSelectionDigit#01")).value_or(QString());
        co_await whileAlive(this, connection->runCommand(QStringLiteral("sendSelectionDigit#02"),
                                                         *keystroke, scope));
        // The digit is typed once; a slow menu gets a second look, never a second keystroke.
        for (const char* site : {"sendSelectionDigit#03", "sendSelectionDigit#04"}) {
            // Sleeps first, then looks, and both looks are compared with the same baseline. If the
            // first shows no pick, the loop waits once more and looks again before giving up.
            co_await whileAlive(this, commandPollingSleep(digitSettle, scope.cancellation()));
            const QString after = (co_await look(site)).value_or(QString());
            if (SessionStatus::pickRegistered(before, after))
                co_return SelectionDigitSendResult::sent;
        }
        // The digit has been typed by now; failed here means only that neither look showed it
        // registering.
        co_return SelectionDigitSendResult::failed;
    } catch (...) {
        failure = std::current_exception();
    }
    co_return isCancellation(failure) ? SelectionDigitSendResult::cancelled
                                      : SelectionDigitSendResult::failed;
}

} // namespace pelicarte
