/*
 * Delivers a steering suggestion to the pane's session, as a selection digit when it has a number
 * and otherwise as text. One path, deliverSteeringSuggestion, keeps the suggestion until the send
 * succeeds and publishes failures in m_steeringSendError. The other starts in takeAutoSubmit,
 * which consumes a waiting request and hands it to deliverAutoSubmit, where a failed send puts the
 * suggestion back. Both share m_steeringSendInFlight, so neither sends while the other is waiting
 * for its result. The pane can be destroyed during a co_await, so its members are touched again
 * only after the QPointer check.
 */
#include "PelicarteKit/screens/pane/TerminalPaneView.h"

#include "PelicarteKit/agents/AgentCommandsAsking.h"
#include "PelicarteKit/steering/SteeringAsking.h"
#include "PelicarteKit/steering/SteeringReading.h"

#include "PelicarteCore/concurrency/TaskHandle.h"

#include <QPointer>

namespace pelicarte {

namespace {

// The caller deals with sent and cancelled first, so the default text covers the remaining
// failures. An unconfirmed delivery has its own wording because the reply may have arrived, and a
// blind resend could enter it twice.
QString steeringTextFailure(InstructionSendResult result) {
    switch (result) {
    case InstructionSendResult::sessionEnded:
        return QStringLiteral("This session has ended — reconnect it first, then resend.");
    case InstructionSendResult::deliveryUnconfirmed:
        return QStringLiteral("We couldn’t confirm your reply went through — we’ve alerted you. "
                              "Check the session, and resend if it isn’t there.");
    default:
        return QStringLiteral("Couldn’t reach this session — check your connection and try again.");
    }
}

} // namespace

const SteeringReading& TerminalPaneView::steering() const {
    return m_services.steering;
}

SteeringAsking& TerminalPaneView::steeringAsking() const {
    return m_services.steeringAsking;
}

SignInOpening& TerminalPaneView::signInOpening() const {
    return m_services.signIn;
}

void TerminalPaneView::clearSteeringSuggestion() {
    m_services.steeringAsking.dismissSteeringSuggestion(m_session.serverId, m_session.sessionName,
                                                        m_session.socketName);
}

// A number wins over text when the suggestion has both; with neither, nothing is sent and the flag
// is simply released. The suggestion is a by-value parameter, so the coroutine frame keeps it
// alive across the suspension.
QCoro::Task<void> TerminalPaneView::deliverSteeringSuggestion(SteeringSuggestion suggestion) {
    if (m_steeringSendInFlight.get())
        co_return;
    m_steeringSendInFlight.set(true);
    m_steeringSendError.set(std::nullopt);
    const QPointer<TerminalPaneView> alive(this);
    // The copy lives in the coroutine frame, so the arguments of the send do not depend on the
    // pane surviving the wait.
    const Session session = m_session;
    AgentCommandsAsking& commands = m_services.agentCommands;
    if (suggestion.selectionNumber) {
        const SelectionDigitSendResult result = co_await commands.sendSelectionDigit(
            session.serverId, session.sessionName, session.socketName,
            int(*suggestion.selectionNumber));
        if (!alive)
            co_return;
        if (result == SelectionDigitSendResult::sent)
            clearSteeringSuggestion();
        else if (result == SelectionDigitSendResult::failed)
            m_steeringSendError.set(
                QStringLiteral("Couldn’t send that choice — it’s still here to try again."));
    } else if (!suggestion.text.isEmpty()) {
        const InstructionSendResult result = co_await commands.sendInstruction(
            session.serverId, session.sessionName, session.socketName, suggestion.text, {});
        if (!alive)
            co_return;
        // A cancelled send leaves the suggestion in place and shows no error; the other
        // unsuccessful results keep it too, but explain themselves.
        if (result == InstructionSendResult::sent)
            clearSteeringSuggestion();
        else if (result != InstructionSendResult::cancelled)
            m_steeringSendError.set(steeringTextFailure(result));
    }
    m_steeringSendInFlight.set(false);
}

QCoro::Task<void> TerminalPaneView::deliverAutoSubmit(SteeringSuggestion suggestion) {
    if (m_steeringSendInFlight.get())
        co_return;
    m_steeringSendInFlight.set(true);
    const QPointer<TerminalPaneView> alive(this);
    const Session session = m_session;
    AgentCommandsAsking& commands = m_services.agentCommands;
    SteeringAsking& steering = m_services.steeringAsking;
    bool putBack = false;
    if (suggestion.selectionNumber) {
        putBack = co_await commands.sendSelectionDigit(
                      session.serverId, session.sessionName, session.socketName,
                      int(*suggestion.selectionNumber)) == SelectionDigitSendResult::failed;
    } else if (!suggestion.text.isEmpty()) {
        const InstructionSendResult result = co_await commands.sendInstruction(
            session.serverId, session.sessionName, session.socketName, suggestion.text, {});
        // An unconfirmed delivery is deliberately absent here: the text may already be in the
        // session, and restaging it would invite a duplicate. A cancelled send is not put back
        // either.
        putBack = result == InstructionSendResult::sessionEnded ||
                  result == InstructionSendResult::failed;
    }
    if (!alive)
        co_return;
    if (putBack)
        steering.restageSteeringSuggestion(suggestion, session.serverId, session.sessionName,
                                           session.socketName);
    m_steeringSendInFlight.set(false);
}

void TerminalPaneView::takeAutoSubmit() {
    // Consuming comes before the task starts, so the request is held by the task alone from here
    // on.
    std::optional<SteeringSuggestion> request = m_services.steeringAsking.consumeAutoSubmit(
        m_session.serverId, m_session.sessionName, m_session.socketName);
    if (!request)
        return;
    TaskHandle::start([pane = QPointer<TerminalPaneView>(this),
                       suggestion = std::move(*request)](CancellationToken) -> QCoro::Task<void> {
        // The task holds only a QPointer, so a pane destroyed before the task runs turns it into a
        // no-op.
        if (pane)
            co_await pane->deliverAutoSubmit(suggestion);
    });
}

} // namespace pelicarte
