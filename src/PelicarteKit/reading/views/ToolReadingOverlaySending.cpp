/*
 * Carries a reply from the composer to its session and deals with every way delivery can end.
 * Sending empties the draft and marks the overlay busy, then a task waits for the result. If the
 * pane still shows the same session, a failed text returns to the draft with its error line. If
 * not, the text is stored under the session's identity, from where a later overlay can take it
 * back into an empty draft.
 */
#include "PelicarteKit/agents/InstructionSending.h"
#include "PelicarteKit/notifications/SessionNotificationsAsking.h"
#include "PelicarteKit/reading/ReadingViewRecordsAsking.h"
#include "PelicarteKit/reading/views/BriefDraftKeeping.h"
#include "PelicarteKit/reading/views/ReadingComposer.h"
#include "PelicarteKit/reading/views/ToolReadingOverlay.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"

#include "PelicarteCore/model/ComposerKeying.h"

#include <QPlainTextEdit>

namespace pelicarte {

namespace {

// The line above the field for a failed delivery, if the result is one.
std::optional<QString> sendFailureLine(InstructionSendResult result) {
    switch (result) {
    case InstructionSendResult::sessionEnded:
        return QStringLiteral("This session has ended — reconnect it first, then resend.");
    case InstructionSendResult::deliveryUnconfirmed:
        return QStringLiteral("We couldn’t confirm your reply went through — we’ve alerted you. "
                              "Check the session, and resend if it isn’t there.");
    case InstructionSendResult::failed:
        return QStringLiteral("Couldn’t reach this session — check your connection and try again.");
    // Neither is an error to show; a cancelled delivery is told apart by the caller, which puts
    // its text back without a line.
    case InstructionSendResult::sent:
    case InstructionSendResult::cancelled:
        return std::nullopt;
    }
    return std::nullopt;
}

// The notification for a failure the user no longer sees; unconfirmed deliveries have their own.
std::optional<ReplyNotDeliveredReason> notDeliveredReason(InstructionSendResult result) {
    if (result == InstructionSendResult::sessionEnded)
        return ReplyNotDeliveredReason::sessionEnded;
    if (result == InstructionSendResult::failed)
        return ReplyNotDeliveredReason::unreachable;
    return std::nullopt;
}

} // namespace

// The first match wins, from the pane's connection through the session's state to a waiting
// prompt. A prompt on a lost connection therefore shows the connection text, as no answer could be
// sent.
QString ToolReadingOverlay::composerPlaceholder() const {
    if (m_inputs.connection == ReadingPaneConnectionStatus::reconnecting)
        return QStringLiteral("Reconnecting…");
    if (m_inputs.connection == ReadingPaneConnectionStatus::disconnected)
        return QStringLiteral("Connection ended…");
    if (isSessionEnded())
        return QStringLiteral("This session has ended…");
    if (isUnreachable())
        return QStringLiteral("Can’t reach this session…");
    if (state.prompt)
        return QStringLiteral("Answer ") + assistantName() + QStringLiteral("…");
    return QStringLiteral("Reply to this session…");
}

bool ToolReadingOverlay::isSendBlocked() const {
    return isUnreachable() || isSessionEnded() ||
           m_inputs.connection != ReadingPaneConnectionStatus::connected;
}

// Uses the same draft, busy flag and block as the send itself, so both judge from the same facts.
bool ToolReadingOverlay::canSend() const {
    return ComposerKeying::canSend(m_draft.briefDraft().get(), sending, isSendBlocked());
}

void ToolReadingOverlay::send() {
    const ComposerSendOutcome outcome =
        ComposerKeying::sendOutcome(m_draft.briefDraft().get(), sending, isSendBlocked());
    if (!outcome.isSend())
        return;
    // Copied before the draft is emptied below; this copy is what a failure restores.
    const QString text = *outcome.text;
    // Set before the task starts, so another send during the delivery is judged with the busy flag
    // on.
    sending = true;
    sendError.reset();
    m_draft.keepBriefDraft(QString());
    render();
    // The identity at the time of sending, compared after the delivery to see whether the pane has
    // moved to another session.
    const QString noted = identity();
    const std::optional<QString> label =
        m_inputs.title
            ? m_inputs.title
            : std::optional(m_services.sessionLabels.displayLabel(
                  m_inputs.serverId, m_inputs.sessionName, m_inputs.socketName, std::nullopt));
    // The task reaches the overlay only through a guarded pointer, which turns null when the
    // overlay is destroyed. Everything else it needs is copied or refers to services, which have
    // to live until the delivery ends.
    TaskHandle::start(
        [overlay = QPointer<ToolReadingOverlay>(this),
         &readingViewRecords = m_services.readingViewRecords,
         &notifications = m_services.sessionNotifications,
         &instructions = *m_dependencies.instructions, current = m_inputs.paneCurrentIdentity,
         key = exactKey(), text, noted, label](CancellationToken) -> QCoro::Task<void> {
            const InstructionSendResult result = co_await instructions.sendInstruction(
                key.serverId, key.sessionName, key.socketName, text, {});
            // The overlay may exist and still not count: sent under identity A with the pane now
            // at B gives false. Without an identity function the session is taken as unchanged.
            const bool stillShown = overlay && (current ? current() : noted) == noted;
            if (overlay) {
                // Reset whatever the result and even if the pane has moved on, or the composer
                // would stay busy.
                overlay->sending = false;
                if (result == InstructionSendResult::sent)
                    overlay->kickRefreshLoop();
            }
            const std::optional<QString> failure = sendFailureLine(result);
            if (stillShown) {
                // A cancelled delivery puts the text back too: it was never typed.
                if (failure || result == InstructionSendResult::cancelled) {
                    overlay->m_draft.keepBriefDraft(text);
                    overlay->sendError = failure;
                }
            } else if (failure) {
                // Kept for the next overlay of the session rather than lost with this one.
                readingViewRecords.keepUnsentReply(noted, {text, failure});
                if (const auto reason = notDeliveredReason(result))
                    notifications.postReplyNotDeliveredNotification(key.serverId, key.sessionName,
                                                                    key.socketName, label, *reason);
            }
            if (overlay) {
                overlay->render();
                overlay->m_composer->field()->setFocus(Qt::OtherFocusReason);
            }
        });
}

// A reply that failed while the pane showed another session comes back to an empty draft.
void ToolReadingOverlay::restoreUnsentReply() {
    // Checked before the stored reply is taken, so text already in the draft is not overwritten
    // and the stored reply stays where it is.
    if (!m_draft.briefDraft().get().isEmpty())
        return;
    const std::optional<UnsentReply> unsent =
        m_services.readingViewRecords.takeUnsentReply(identity());
    if (!unsent)
        return;
    // The error returns with the text, so the user sees why the reply is back in the field.
    sendError = unsent->error;
    m_draft.keepBriefDraft(unsent->text);
}

} // namespace pelicarte
