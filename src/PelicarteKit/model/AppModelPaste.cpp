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

constexpr int pasteCaptureLines = 200;
constexpr quint64 submitLookInterval = 600'000'000;
constexpr int submitLooks = 3;

QString pasteBufferName(const QString& sessionName) {
    return QStringLiteral("pelicarte-dispatch-") + AppModel::bufferSafeSessionName(sessionName) +
           QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

} // namespace

// ---- Command pieces ----

bool AppModel::showsAgentPrompt(std::optional<AwaitingState> state) {
    return state == AwaitingState::agentBusy || state == AwaitingState::agentAwaitingDecision ||
           state == AwaitingState::agentReady || state == AwaitingState::agentReadyUserTyping;
}

std::optional<AwaitingState> AppModel::agentTextVerdict(const QString& escapedCapture) {
    return SessionStatus::detect(
        {.scrollbackTail = escapedCapture,
         .hasEverSeenAgent = true,
         .inputDraftIsDimGhost = SessionStatus::inputDraftIsDimGhost(escapedCapture)});
}

QString AppModel::bufferSafeSessionName(const QString& sessionName) {
    QString safe;
    for (const char32_t scalar : sessionName.toUcs4()) {
        if (QChar::isLetterOrNumber(scalar) || QChar::isMark(scalar))
            safe += QString::fromUcs4(&scalar, 1);
        else
            safe += QLatin1Char('-');
    }
    return safe;
}

// Only base64 stands on the command line: the text needs no quoting of its own.
QString AppModel::bufferLoadCommand(const QString& tmuxCall, const QString& buffer,
                                    const QString& text) {
    return QStringLiteral("printf '%s' '") + QString::fromLatin1(text.toUtf8().toBase64()) +
           QStringLiteral("' | base64 -d | ") + tmuxCall + QStringLiteral("load-buffer -b '") +
           buffer + QStringLiteral("' -");
}

QString AppModel::bufferPasteCommand(const QString& tmuxCall, const QString& sessionName,
                                     const QString& buffer) {
    return tmuxCall + QStringLiteral("paste-buffer ") +
           TmuxCommands::paneTarget(sessionName, tmuxCall) + QStringLiteral(" -b '") + buffer +
           QLatin1Char('\'');
}

QString AppModel::bufferDeleteCommand(const QString& tmuxCall, const QString& buffer) {
    return tmuxCall + QStringLiteral("delete-buffer -b '") + buffer +
           QStringLiteral("' 2>/dev/null; true");
}

QString AppModel::enterKeyCommand(const QString& tmuxCall, const QString& sessionName) {
    return tmuxCall + QStringLiteral("send-keys ") +
           TmuxCommands::paneTarget(sessionName, tmuxCall) + QStringLiteral(" Enter");
}

// ---- The paste ----

QCoro::Task<void> AppModel::pasteIntoSession(std::shared_ptr<SSHConnection> connection,
                                             std::optional<QString> socketName, QString sessionName,
                                             QString payload,
                                             std::optional<double> humanTypingRecency,
                                             AppModelTaskScope scope) {
    TmuxService::requireSessionName(sessionName);
    const QString tmuxCall = QStringLiteral("tmux ") + TmuxCommands::socketArgument(socketName);
    const QString capture =
        TmuxCommands::capturePaneScrollback(sessionName, socketName, pasteCaptureLines);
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
        if (DispatchRouter::draftHandlingDecision(true, humanTypingRecency) !=
            DraftHandlingDecision::replaceDraftThenRestore)
            throw DispatchError::heldUserDraft();
        const std::optional<QString> draft = SessionStatus::currentComposerDraft(*first);
        if (!draft)
            throw DispatchError::heldUserDraft();
        // Once C-u may have gone out the draft goes back, also when the delivery is cancelled.
        std::optional<QString> left;
        bool cancelled = false;
        try {
            const std::optional<QString> cleared = co_await whileAlive(
                this,
                connection->runCommandOptional(QStringLiteral("pasteIntoSession#02"),
                                               tmuxCall + QStringLiteral("send-keys ") +
                                                   TmuxCommands::paneTarget(sessionName, tmuxCall) +
                                                   QStringLiteral(" C-u"),
                                               scope));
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
        saved = draft;
    }

    std::exception_ptr failure;
    try {
        co_await whileAlive(this, deliverThroughBuffer(connection, socketName, sessionName, payload,
                                                       buffer, scope));
    } catch (...) {
        failure = std::current_exception();
    }
    if (saved)
        co_await whileAlive(this, restoreDraft(connection, socketName, sessionName, *saved, buffer,
                                               scope.interception()));
    if (failure && isCancellation(failure))
        throw CancellationError();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> AppModel::deliverThroughBuffer(const std::shared_ptr<SSHConnection>& connection,
                                                 const std::optional<QString>& socketName,
                                                 const QString& sessionName, const QString& payload,
                                                 const QString& buffer,
                                                 const AppModelTaskScope& scope) {
    const QString tmuxCall = QStringLiteral("tmux ") + TmuxCommands::socketArgument(socketName);
    co_await whileAlive(this, connection->runCommand(QStringLiteral("pasteIntoSession#04"),
                                                     bufferLoadCommand(tmuxCall, buffer, payload),
                                                     scope));
    co_await whileAlive(
        this, connection->runCommand(QStringLiteral("pasteIntoSession#05"),
                                     bufferPasteCommand(tmuxCall, sessionName, buffer), scope));
    co_await whileAlive(this,
                        connection->runCommand(QStringLiteral("pasteIntoSession#06"),
                                               enterKeyCommand(tmuxCall, sessionName), scope));
    co_await whileAlive(this, connection->runCommand(QStringLiteral("pasteIntoSession#07"),
                                                     bufferDeleteCommand(tmuxCall, buffer), scope));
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
    const QString tmuxCall = QStringLiteral("tmux ") + TmuxCommands::socketArgument(socketName);
    const QString restoreBuffer = buffer + QStringLiteral("-restore");
    const AppModelTaskScope own = AppModelTaskScope().withInterception(std::move(interception));
    const std::optional<QString> loaded = co_await connection->runCommandOptional(
        QStringLiteral("pasteIntoSession#08"), bufferLoadCommand(tmuxCall, restoreBuffer, draft),
        own);
    if (!loaded)
        co_return;
    co_await connection->runCommandOptional(
        QStringLiteral("pasteIntoSession#09"),
        bufferPasteCommand(tmuxCall, sessionName, restoreBuffer), own);
    co_await connection->runCommandOptional(QStringLiteral("pasteIntoSession#10"),
                                            bufferDeleteCommand(tmuxCall, restoreBuffer), own);
}

// ---- The submission check ----

QCoro::Task<void> AppModel::verifyReplySubmitted(std::shared_ptr<SSHConnection> connection,
                                                 std::optional<QString> socketName,
                                                 QString sessionName, QString payload,
                                                 AppModelTaskScope scope) {
    const QString tmuxCall = QStringLiteral("tmux ") + TmuxCommands::socketArgument(socketName);
    const QString capture =
        TmuxCommands::capturePaneScrollbackPlain(sessionName, socketName, pasteCaptureLines);
    for (int look = 0; look < submitLooks; ++look) {
        if (look > 0)
            co_await whileAlive(this,
                                commandPollingSleep(submitLookInterval, scope.cancellation()));
        const std::optional<QString> pane = co_await whileAlive(
            this, connection->runCommandOptional(QStringLiteral("verifyReplySubmitted#01"), capture,
                                                 scope));
        const QString text = pane.value_or(QString());
        const SessionStatus::ReplySubmitState submitted =
            SessionStatus::replySubmitState(payload, text);
        if (submitted == SessionStatus::ReplySubmitState::submitted)
            co_return;
        const bool ready = SessionStatus::inputBoxIsIdleAndFree(
            SessionStatus::detect({.scrollbackTail = text, .hasEverSeenAgent = true}));
        if (look == submitLooks - 1) {
            if (SessionStatus::shouldReportUnconfirmed(submitted, ready))
                throw DispatchError::submitUnconfirmed();
            co_return;
        }
        if (SessionStatus::shouldRetrySubmitEnter(submitted, ready))
            co_await whileAlive(this, connection->runCommandOptional(
                                          QStringLiteral("verifyReplySubmitted#02"),
                                          enterKeyCommand(tmuxCall, sessionName), scope));
    }
}

} // namespace pelicarte
