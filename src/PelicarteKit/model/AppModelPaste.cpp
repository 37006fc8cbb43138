// Typing text into an agent's input box: the paste through a named tmux buffer with its draft
// protection, the submission check and the draft restore.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/DispatchError.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/dispatch/DispatchRouter.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/status/ComposerChecks.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "PelicarteCore/tmux/TmuxService.h"

namespace pelicarte {

namespace {

// Text goes in by way of a uniquely named tmux buffer, and nothing is typed until a capture of the
// pane shows an agent's prompt. pasteIntoSession runs the sequence: capture and judge, empty the
// box if the user has a draft there, deliver, then put the draft back. deliverThroughBuffer loads,
// pastes, presses Enter and then has verifyReplySubmitted look at the pane until the text counts
// as sent. restoreDraft runs after the delivery has succeeded, failed or been cancelled. The order
// matters: a draft put back before the last Enter would be sent along with the payload.
constexpr int pasteCaptureLines = 200;
// Waited before each look except the first, so three looks contain two waits.
constexpr quint64 submitLookInterval = 600'000'000;
constexpr int submitLooks = 3;

// The session name only makes the buffer recognizable. The fresh UUID keeps two deliveries to one
// session apart, and also two sessions whose names become equal once made safe.
QString pasteBufferName(const QString& sessionName) {
    return QStringLiteral("pelicarte-dispatch-") + AppModel::bufferSafeSessionName(sessionName) +
           QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

} // namespace

// ---- Command pieces ----

bool AppModel::showsAgentPrompt(std::optional<AwaitingState> state) {
    // An empty state equals none of these values, so a pane without a verdict counts as having no
    // agent prompt and the paste is refused.
    return state == AwaitingState::agentBusy || state == AwaitingState::agentAwaitingDecision ||
           state == AwaitingState::agentReady || state == AwaitingState::agentReadyUserTyping;
}

std::optional<AwaitingState> AppModel::agentTextVerdict(const QString& escapedCapture) {
    // The capture must still carry its escape sequences, because the dim ghost check is made on
    // the same text. hasEverSeenAgent is set to true whatever the session's history.
    return SessionStatus::detect(
        {.scrollbackTail = escapedCapture,
         .hasEverSeenAgent = true,
         .inputDraftIsDimGhost = SessionStatus::inputDraftIsDimGhost(escapedCapture)});
}

// Letters, digits and combining marks of any script stay and every other character becomes a
// hyphen: "my.app:1" gives "my-app-1". The result is not unique, since "a.b" and "a:b" both give
// "a-b".
QString AppModel::bufferSafeSessionName(const QString& sessionName) {
    QString safe;
    // Walking UCS-4 code points judges a character beyond the 16-bit range as a whole; as QChar
    // units it would be seen as two surrogate halves and replaced by two hyphens.
    for (const char32_t scalar : sessionName.toUcs4()) {
        if (QChar::isLetterOrNumber(scalar) || QChar::isMark(scalar))
            safe += QString::fromUcs4(&scalar, 1);
        else
            safe += QLatin1Char('-');
    }
    return safe;
}

// ---- The paste ----

QCoro::Task<void> AppModel::pasteIntoSession(std::shared_ptr<SSHConnection> connection,
                                             std::optional<QString> socketName, QString sessionName,
                                             QString payload,
                                             std::optional<double> humanTypingRecency,
                                             AppModelTaskScope scope) {
    TmuxService::requireSessionName(sessionName);
    const QString capture =
        TmuxCommands::capturePaneScrollback(sessionName, socketName, pasteCaptureLines);
    // Chosen once per delivery, as the load, paste and delete must all name the same buffer and
    // restoreDraft derives its own name from it.
    const QString buffer = pasteBufferName(sessionName);

    const std::optional<QString> first = co_await whileAlive(
        this,
        connection->runCommandOptional(QStringLiteral("pasteIntoSession#01"), capture, scope));
    if (!first)
        throw DispatchError::sessionUnreachable();
    const std::optional<AwaitingState> state = agentTextVerdict(*first);
    // A bare shell (an exited agent's, or one whose agent never started) would run the text.
    if (!showsAgentPrompt(state))
        throw DispatchError::notAtAgentPrompt();

    std::optional<QString> saved;
    if (state == AwaitingState::agentReadyUserTyping) {
        // Any decision other than replace-then-restore leaves the pane untouched and reports the
        // draft as held.
        if (DispatchRouter::draftHandlingDecision(true, humanTypingRecency) !=
            DraftHandlingDecision::replaceDraftThenRestore)
            throw DispatchError::heldUserDraft();
        // Without a readable draft there would be nothing to put back, so the paste is refused
        // before C-u goes out.
        const std::optional<QString> draft = SessionStatus::currentComposerDraft(*first);
        if (!draft)
            throw DispatchError::heldUserDraft();
        // Once C-u may have gone out the draft goes back, also when the delivery is cancelled.
        const QString clearBox =
            TmuxCommands::sendKeys(sessionName, socketName, QStringList{QStringLiteral("C-u")});
        // Stays unset when the clear or the second capture gives no result. Only a set, empty
        // string proves the box is clear; unset means unknown and other text means something is
        // still in the box.
        std::optional<QString> left;
        // C++ does not allow co_await inside a catch handler, so the cancellation is noted here
        // and the restore is awaited after the block.
        bool cancelled = false;
        try {
            const std::optional<QString> cleared = co_await whileAlive(
                this, connection->runCommandOptional(QStringLiteral("pasteIntoSession#02"),
                                                     clearBox, scope));
            if (cleared) {
                const std::optional<QString> second = co_await whileAlive(
                    this, connection->runCommandOptional(QStringLiteral("pasteIntoSession#03"),
                                                         capture, scope));
                // An agent may show its faint placeholder in the emptied box: that is no draft.
                if (second)
                    left = SessionStatus::inputDraftIsDimGhost(*second)
                               ? QString()
                               : SessionStatus::currentComposerDraft(*second);
            }
        } catch (const CancellationError&) {
            cancelled = true;
        }
        if (cancelled || !left || !left->isEmpty()) {
            co_await whileAlive(this, restoreDraft(connection, socketName, sessionName, *draft,
                                                   buffer, scope.interception()));
            if (cancelled)
                throw CancellationError();
            throw DispatchError::heldUserDraft();
        }
        // Set only once the box was seen empty. The branch above restores the draft itself and
        // throws, so the draft is not put back twice.
        saved = draft;
    }

    // Holds the delivery's error, cancellation included, until the draft is back; throwing at once
    // would skip the restore.
    std::exception_ptr failure;
    try {
        co_await whileAlive(this, deliverThroughBuffer(connection, socketName, sessionName, payload,
                                                       buffer, scope));
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after the submission check has finished, because that check may press Enter again and
    // would then send the draft.
    if (saved)
        co_await whileAlive(this, restoreDraft(connection, socketName, sessionName, *saved, buffer,
                                               scope.interception()));
    if (failure && isCancellation(failure))
        throw CancellationError();
    if (failure)
        std::rethrow_exception(failure);
}

// The parameters are references and the coroutine frame does not copy what they refer to, so the
// caller must keep the arguments alive until this finishes. pasteIntoSession passes its own
// parameters and locals and awaits the result.
QCoro::Task<void> AppModel::deliverThroughBuffer(const std::shared_ptr<SSHConnection>& connection,
                                                 const std::optional<QString>& socketName,
                                                 const QString& sessionName, const QString& payload,
                                                 const QString& buffer,
                                                 const AppModelTaskScope& scope) {
    // Each step is awaited before the next, and one that throws ends the sequence, so Enter does
    // not follow a paste that threw.
    co_await whileAlive(
        this, connection->runCommand(QStringLiteral("pasteIntoSession#04"),
                                     TmuxCommands::loadBuffer(socketName, buffer, payload), scope));
    co_await whileAlive(
        this,
        connection->runCommand(QStringLiteral("pasteIntoSession#05"),
                               TmuxCommands::pasteBuffer(sessionName, socketName, buffer), scope));
    co_await whileAlive(
        this, connection->runCommand(QStringLiteral("pasteIntoSession#06"),
                                     TmuxCommands::pressEnter(sessionName, socketName), scope));
    co_await whileAlive(this, connection->runCommand(QStringLiteral("pasteIntoSession#07"),
                                                     TmuxCommands::deleteBuffer(socketName, buffer),
                                                     scope));
    co_await whileAlive(this,
                        verifyReplySubmitted(connection, socketName, sessionName, payload, scope));
}

// The restore runs on a scope of its own: the caller's interception, never its cancellation, so
// a delivery cancelled midway still puts the person's draft back.
QCoro::Task<void> AppModel::restoreDraft(std::shared_ptr<SSHConnection> connection,
                                         std::optional<QString> socketName, QString sessionName,
                                         QString draft, QString buffer,
                                         std::optional<AppModelCommandHandler> interception) {
    if (draft.isEmpty())
        co_return;
    // A name of its own keeps the draft apart from the payload's buffer, which can still exist if
    // the delivery stopped before deleting it.
    const QString restoreBuffer = buffer + QStringLiteral("-restore");
    const AppModelTaskScope own = AppModelTaskScope().withInterception(std::move(interception));
    const std::optional<QString> loaded = co_await connection->runCommandOptional(
        QStringLiteral("pasteIntoSession#08"),
        TmuxCommands::loadBuffer(socketName, restoreBuffer, draft), own);
    // The paste needs the loaded buffer, so a failed load ends the restore. No Enter follows the
    // paste below, which leaves the draft unsent in the box.
    if (!loaded)
        co_return;
    co_await connection->runCommandOptional(
        QStringLiteral("pasteIntoSession#09"),
        TmuxCommands::pasteBuffer(sessionName, socketName, restoreBuffer), own);
    co_await connection->runCommandOptional(QStringLiteral("pasteIntoSession#10"),
                                            TmuxCommands::deleteBuffer(socketName, restoreBuffer),
                                            own);
}

// ---- The submission check ----

QCoro::Task<void> AppModel::verifyReplySubmitted(std::shared_ptr<SSHConnection> connection,
                                                 std::optional<QString> socketName,
                                                 QString sessionName, QString payload,
                                                 AppModelTaskScope scope) {
    const QString capture =
        TmuxCommands::capturePaneScrollbackPlain(sessionName, socketName, pasteCaptureLines);
    // With three looks, the first comes at once and the other two after a wait. Looks 0 and 1 may
    // press Enter again, look 2 only judges, so at most two extra Enters go out.
    for (int look = 0; look < submitLooks; ++look) {
        if (look > 0)
            co_await whileAlive(this,
                                commandPollingSleep(submitLookInterval, scope.cancellation()));
        const std::optional<QString> pane = co_await whileAlive(
            this, connection->runCommandOptional(QStringLiteral("verifyReplySubmitted#01"), capture,
                                                 scope));
        // A capture without a result is judged as empty text and still uses up one look.
        const QString text = pane.value_or(QString());
        const SessionStatus::ReplySubmitState submitted =
            SessionStatus::replySubmitState(payload, text);
        if (submitted == SessionStatus::ReplySubmitState::submitted)
            co_return;
        const bool ready = SessionStatus::inputBoxIsIdleAndFree(
            SessionStatus::detect({.scrollbackTail = text, .hasEverSeenAgent = true}));
        // The last look either reports the submission as unconfirmed or ends quietly; another
        // Enter here would have no look after it to check its effect.
        if (look == submitLooks - 1) {
            if (SessionStatus::shouldReportUnconfirmed(submitted, ready))
                throw DispatchError::submitUnconfirmed();
            co_return;
        }
        if (SessionStatus::shouldRetrySubmitEnter(submitted, ready))
            co_await whileAlive(this,
                                connection->runCommandOptional(
                                    QStringLiteral("verifyReplySubmitted#02"),
                                    TmuxCommands::pressEnter(sessionName, socketName), scope));
    }
}

} // namespace pelicarte
