// Typing text into an agent's pane: the paste through a named tmux buffer with its draft
// protection, the submission check and the draft restore; the waits for an agent's prompt, the
// keys typed into sessions, the launcher check and the agent's own rename command.
#include "PelicarteKit/delivery/AgentDelivery.h"
#include "PelicarteKit/delivery/DispatchError.h"
#include "PelicarteKit/events/Sleeping.h"
#include "PelicarteKit/favorites/FavoritesReading.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/servers/BackgroundClose.h"
#include "PelicarteKit/servers/SavedServersReading.h"

#include "PelicarteCore/concurrency/WhileAlive.h"
#include "PelicarteCore/dispatch/DispatchRouter.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/status/ComposerChecks.h"
#include "PelicarteCore/status/SessionStatus.h"
#include "PelicarteCore/tmux/AgentResumeScriptParser.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "PelicarteCore/tmux/TmuxService.h"

namespace pelicarte {

namespace {

// How many lines a capture asks for; the paste, the submission check, the waits and the rename
// look equally far back.
constexpr int agentTextCaptureLines = 200;
constexpr std::chrono::milliseconds submitLookInterval{600};
// Three looks have two pauses between them, so a submission is reported as unconfirmed after 1200
// ms of pauses plus the commands' own time.
constexpr int submitLooks = 3;
// With a pause of 700 ms between looks, 8000 ms leaves room for at most 12 of them (at 0, 700 and
// so on up to 7700), and fewer as the commands take time.
constexpr qint64 turnWaitMilliseconds = 8000;
constexpr std::chrono::milliseconds turnWaitPoll{700};
constexpr std::chrono::milliseconds readinessPoll{900};
constexpr std::chrono::milliseconds readinessSettle{400};
constexpr int sessionNameLimit = 40;
constexpr std::chrono::milliseconds renameArgumentPause{600};

// The random id keeps two pastes into one session from sharing a buffer. For a session "my app"
// the name begins with pelicarte-dispatch-my-app- and ends in the id.
QString pasteBufferName(const QString& sessionName) {
    return QStringLiteral("pelicarte-dispatch-") +
           AgentDelivery::bufferSafeSessionName(sessionName) + QLatin1Char('-') +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// Texts that show the agent has drawn its screen, busy or idle. A prompt glyph of ">" is left out,
// as that character turns up in ordinary output too and would end the wait early.
QStringList readinessMarks(const AgentProfile& profile) {
    QStringList marks = profile.bannerMarkers + profile.readyMarkers + profile.busyMarkers;
    if (profile.promptGlyph != QLatin1String(">"))
        marks.append(profile.promptGlyph);
    if (profile.kind == AgentKind::claude)
        marks << QStringLiteral("\u23F5\u23F5") << QStringLiteral("? for shortcuts");
    return marks;
}

// Pads the number to two digits: pasteIntoSession with 4 gives pasteIntoSession#04, in the form of
// the tags written out elsewhere in this class.
QString siteTag(const QString& operation, int number) {
    return operation + QLatin1Char('#') + QString::number(number).rightJustified(2, u'0');
}

// Every text contains the empty string, so empty marks are skipped; otherwise one blank marker in
// a profile would report the agent ready at once.
bool showsReadinessMark(const QString& text, const QStringList& marks) {
    return std::any_of(marks.cbegin(), marks.cend(),
                       [&](const QString& mark) { return !mark.isEmpty() && text.contains(mark); });
}

} // namespace

AgentDelivery::AgentDelivery(Sources sources) : m_sources(std::move(sources)) {}

// ---- Command pieces ----

bool AgentDelivery::showsAgentPrompt(std::optional<AwaitingState> state) {
    // An absent state equals none of these, so a screen that was not recognised counts as showing
    // no prompt.
    return state == AwaitingState::agentBusy || state == AwaitingState::agentAwaitingDecision ||
           state == AwaitingState::agentReady || state == AwaitingState::agentReadyUserTyping;
}

std::optional<AwaitingState> AgentDelivery::agentTextVerdict(const QString& escapedCapture) {
    // The capture must still have its escape codes, since the faint style that tells a placeholder
    // from a typed draft is read from them.
    return SessionStatus::detect(
        {.scrollbackTail = escapedCapture,
         .hasEverSeenAgent = true,
         .inputDraftIsDimGhost = SessionStatus::inputDraftIsDimGhost(escapedCapture)});
}

// Works on code points, so a symbol that takes two UTF-16 units becomes one dash and not two.
// "api: v2" becomes "api--v2". Different names can meet ("a.b" and "a b" both give "a-b"), so the
// result alone does not identify a session.
QString AgentDelivery::bufferSafeSessionName(const QString& sessionName) {
    QString safe;
    for (const char32_t scalar : sessionName.toUcs4()) {
        if (QChar::isLetterOrNumber(scalar) || QChar::isMark(scalar))
            safe += QString::fromUcs4(&scalar, 1);
        else
            safe += QLatin1Char('-');
    }
    return safe;
}

std::optional<QString>
AgentDeliveryAsking::sanitizedSessionName(const std::optional<QString>& suggested) {
    if (!suggested)
        return std::nullopt;
    QString name = *suggested;
    // tmux reads a colon and a dot in a target as the marks before the window and the pane, so
    // they become blanks; quotes are dropped. " it's v1.2:api " ends as "its v1 2 api".
    name.replace(QLatin1Char(':'), QLatin1Char(' '))
        .replace(QLatin1Char('.'), QLatin1Char(' '))
        .remove(QLatin1Char('\''))
        .remove(QLatin1Char('"'));
    // Trimmed after the replacements, since a name such as ":." is only then seen to be empty.
    name = name.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    // Counted in code points, so the cut at 40 cannot split a surrogate pair and leave half a
    // character.
    const QList<uint> scalars = name.toUcs4();
    QString cut;
    for (qsizetype i = 0; i < std::min<qsizetype>(scalars.size(), sessionNameLimit); ++i) {
        const char32_t scalar = scalars[i];
        cut += QString::fromUcs4(&scalar, 1);
    }
    return cut;
}

// ---- The paste ----

QCoro::Task<void> AgentDelivery::pasteIntoSession(std::shared_ptr<SSHConnection> connection,
                                                  std::optional<QString> socketName,
                                                  QString sessionName, QString payload,
                                                  std::optional<double> humanTypingRecency,
                                                  AppModelTaskScope scope) {
    // Checked before the name goes into any command.
    TmuxService::requireSessionName(sessionName);
    // Built once and used twice when there is a draft: before and after the box is emptied.
    const QString capture =
        TmuxCommands::capturePaneScrollback(sessionName, socketName, agentTextCaptureLines);
    const QString buffer = pasteBufferName(sessionName);

    const std::optional<QString> first = co_await whileAlive(
        this,
        connection->runCommandOptional(QStringLiteral("pasteIntoSession#01"), capture, scope));
    // Without a capture the screen is unknown, and text goes only into a screen that has been
    // judged.
    if (!first)
        throw DispatchError::sessionUnreachable();
    const std::optional<AwaitingState> state = agentTextVerdict(*first);
    // A bare shell (an exited agent's, or one whose agent never started) would run the text.
    if (!showsAgentPrompt(state))
        throw DispatchError::notAtAgentPrompt();

    std::optional<QString> saved;
    if (state == AwaitingState::agentReadyUserTyping) {
        // The first argument says that there is a draft; the time since the person last typed
        // helps decide whether it may be set aside. Any other decision ends here, with the box
        // untouched.
        if (DispatchRouter::draftHandlingDecision(true, humanTypingRecency) !=
            DraftHandlingDecision::replaceDraftThenRestore)
            throw DispatchError::heldUserDraft();
        // Read before the box is emptied, as this is the copy that will be put back. If the draft
        // cannot be read, nothing is cleared.
        const std::optional<QString> draft = SessionStatus::currentComposerDraft(*first);
        if (!draft)
            throw DispatchError::heldUserDraft();
        // Once C-u may have gone out the draft goes back, also when the delivery is cancelled.
        const QString clearBox =
            TmuxCommands::sendKeys(sessionName, socketName, QStringList{QStringLiteral("C-u")});
        // No value means that the box could not be judged after the clearing; an empty string
        // means that it was seen empty.
        std::optional<QString> left;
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
            // Only noted here, because co_await is not allowed in a catch block and the draft has
            // to go back first.
            cancelled = true;
        }
        // Only a box seen empty lets the delivery go on. A clearing that failed, a second capture
        // that failed and text that remains all lead to the restore, and the payload is never
        // pasted.
        if (cancelled || !left || !left->isEmpty()) {
            co_await whileAlive(this, restoreDraft(connection, socketName, sessionName, *draft,
                                                   buffer, scope.interception()));
            // A cancellation is passed on as such, so the caller can tell its own stop from a
            // refusal over the draft.
            if (cancelled)
                throw CancellationError();
            throw DispatchError::heldUserDraft();
        }
        // Set only past the checks above, so the later restore runs just when a draft was taken
        // out and not yet put back.
        saved = draft;
    }

    // The outcome is kept instead of thrown at once, so that the restore runs after a success, a
    // failure and a cancellation alike. The throw follows when the draft has been dealt with.
    std::exception_ptr failure;
    bool deliveryCancelled = false;
    try {
        co_await whileAlive(this, deliverThroughBuffer(connection, socketName, sessionName, payload,
                                                       buffer, scope));
    } catch (const CancellationError&) {
        deliveryCancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (saved)
        co_await whileAlive(this, restoreDraft(connection, socketName, sessionName, *saved, buffer,
                                               scope.interception()));
    if (deliveryCancelled)
        throw CancellationError();
    if (failure)
        std::rethrow_exception(failure);
}

// Types the payload, then checks that the agent took it. The parameters are references and must
// outlive the task; pasteIntoSession holds them in its own frame while it awaits.
QCoro::Task<void>
AgentDelivery::deliverThroughBuffer(const std::shared_ptr<SSHConnection>& connection,
                                    const std::optional<QString>& socketName,
                                    const QString& sessionName, const QString& payload,
                                    const QString& buffer, const AppModelTaskScope& scope) {
    // The sites start at 4, since the two captures and the clearing use 1 to 3; these four steps
    // end at 7 and the restore goes on from 8.
    co_await whileAlive(this, pasteThenEnter(connection, socketName, sessionName, payload, buffer,
                                             QStringLiteral("pasteIntoSession"), 4, scope));
    co_await whileAlive(this,
                        verifyReplySubmitted(connection, socketName, sessionName, payload, scope));
}

// The restore runs on a scope of its own: the caller's interception, never its cancellation, so
// a delivery cancelled midway still puts the person's draft back.
QCoro::Task<void> AgentDelivery::restoreDraft(std::shared_ptr<SSHConnection> connection,
                                              std::optional<QString> socketName,
                                              QString sessionName, QString draft, QString buffer,
                                              std::optional<AppModelCommandHandler> interception) {
    if (draft.isEmpty())
        co_return;
    // A name apart from the payload's buffer, so neither paste can pick up the other's text.
    const QString restoreBuffer = buffer + QStringLiteral("-restore");
    const AppModelTaskScope own = AppModelTaskScope().withInterception(std::move(interception));
    // The awaits here go without whileAlive: the body works on its own copies and touches no
    // member, so it does not depend on the object between steps.
    const std::optional<QString> loaded = co_await connection->runCommandOptional(
        QStringLiteral("pasteIntoSession#08"),
        TmuxCommands::loadBuffer(socketName, restoreBuffer, draft), own);
    // Without a loaded buffer there is nothing to paste or delete.
    if (!loaded)
        co_return;
    // No Enter follows, so the draft returns to the box unsent. The result is not looked at, and
    // the buffer is deleted even when the paste gave none.
    co_await connection->runCommandOptional(
        QStringLiteral("pasteIntoSession#09"),
        TmuxCommands::pasteBuffer(sessionName, socketName, restoreBuffer), own);
    co_await connection->runCommandOptional(QStringLiteral("pasteIntoSession#10"),
                                            TmuxCommands::deleteBuffer(socketName, restoreBuffer),
                                            own);
}

// ---- The submission check ----

QCoro::Task<void> AgentDelivery::verifyReplySubmitted(std::shared_ptr<SSHConnection> connection,
                                                      std::optional<QString> socketName,
                                                      QString sessionName, QString payload,
                                                      AppModelTaskScope scope) {
    const QString capture =
        TmuxCommands::capturePaneScrollbackPlain(sessionName, socketName, agentTextCaptureLines);
    // The first look comes at once, the other two after a pause. Enter can be pressed again after
    // the first and the second look but not after the third, so each extra Enter is followed by a
    // look at what it did.
    for (int look = 0; look < submitLooks; ++look) {
        if (look > 0)
            co_await whileAlive(this, m_sources.commandPollingSleep.sleep(submitLookInterval,
                                                                          scope.cancellation()));
        const std::optional<QString> pane = co_await whileAlive(
            this, connection->runCommandOptional(QStringLiteral("verifyReplySubmitted#01"), capture,
                                                 scope));
        // A failed capture is judged as an empty screen instead of ending the check with an error.
        const QString text = pane.value_or(QString());
        const SessionStatus::ReplySubmitState submitted =
            SessionStatus::replySubmitState(payload, text);
        if (submitted == SessionStatus::ReplySubmitState::submitted)
            co_return;
        const bool ready = SessionStatus::inputBoxIsIdleAndFree(
            SessionStatus::detect({.scrollbackTail = text, .hasEverSeenAgent = true}));
        // The last look settles it: either the doubt is reported or the check ends quietly. A
        // normal return therefore does not prove that the text was seen as submitted.
        if (look == submitLooks - 1) {
            if (SessionStatus::shouldReportUnconfirmed(submitted, ready))
                throw DispatchError::submitUnconfirmed();
            co_return;
        }
        // Sends Enter alone and not the text again, so a lost Enter can be made good without
        // pasting the payload twice.
        if (SessionStatus::shouldRetrySubmitEnter(submitted, ready))
            co_await whileAlive(this,
                                connection->runCommandOptional(
                                    QStringLiteral("verifyReplySubmitted#02"),
                                    TmuxCommands::pressEnter(sessionName, socketName), scope));
    }
}

// ---- Keystrokes ----

QCoro::Task<void> AgentDelivery::sendExitKeys(std::shared_ptr<SSHConnection> connection,
                                              QString sessionName,
                                              std::optional<QString> socketName,
                                              AppModelTaskScope scope) {
    // The shell removes the quotes: tmux types the word, then presses Enter.
    const QString command = TmuxCommands::sendKeys(
        sessionName, socketName, QStringList{QStringLiteral("'exit'"), QStringLiteral("Enter")});
    // Best effort: every exception is swallowed, cancellation included, so the caller cannot learn
    // from this whether the keys went out.
    try {
        co_await whileAlive(this, connection->runCommandOptional(QStringLiteral("sendExitKeys#01"),
                                                                 command, scope));
    } catch (...) {
    }
}

// ---- The launcher check ----

// A login shell resolves the name; a path under /usr/bin or /bin is some other program.
QString AgentDelivery::managedLauncherProbe(const QString& launcher) {
    // The name goes into the shell line unquoted, so it must pass isSafeToken first. A path in the
    // two system folders prints nothing and another path is printed. A name that is not found
    // leaves p empty, which falls to the last case and prints a bare newline.
    return QStringLiteral("bash -lc 'p=$(command -v ") + launcher +
           QStringLiteral(" 2>/dev/null || true); case \"$p\" in /usr/bin/*|/bin/*) ;; *) "
                          "printf \"%s\\n\" \"$p\" ;; esac'");
}

bool AgentDelivery::managedLauncherAvailable(const QString& probeOutput) {
    // Trimming turns the bare newline of a name not found into an empty path. "/opt/tools/x"
    // passes, while "/usr/bin/x" and "/bin/x" do not.
    const QString path = probeOutput.trimmed();
    return !path.isEmpty() && !path.startsWith(QLatin1String("/usr/bin/")) &&
           !path.startsWith(QLatin1String("/bin/"));
}

QCoro::Task<void>
AgentDelivery::ensureManagedLauncherAvailable(std::shared_ptr<SSHConnection> connection,
                                              QString launcher, AppModelTaskScope scope) {
    // Comes before the probe is built, since the name becomes part of a shell command.
    if (!AgentResumeScriptParser::isSafeToken(launcher))
        throw DispatchError::managedLauncherUnavailable(launcher);
    const QString output = co_await whileAlive(
        this, connection->runCommand(QStringLiteral("ensureManagedLauncherAvailable#01"),
                                     managedLauncherProbe(launcher), scope));
    // A launcher that is not found gives the same error as a name of the wrong form, so callers
    // have one case to handle.
    if (!managedLauncherAvailable(output))
        throw DispatchError::managedLauncherUnavailable(launcher);
}

// ---- Waiting for an agent ----

QCoro::Task<bool> AgentDelivery::waitForAgentReady(std::shared_ptr<SSHConnection> connection,
                                                   std::optional<QString> socketName,
                                                   QString sessionName, double timeout,
                                                   AgentProfile profile, AppModelTaskScope scope) {
    const QStringList marks = readinessMarks(profile);
    const QString capture =
        TmuxCommands::capturePaneScrollbackPlain(sessionName, socketName, agentTextCaptureLines);
    // The timeout is in seconds: 2.5 gives 2500 ms. With zero or less the deadline has already
    // come, and the result is false without a single look.
    const QDateTime deadline =
        m_sources.clock.now().addMSecs(static_cast<qint64>(timeout * 1000.0));
    // The deadline is checked between looks only, so a slow command or the last pause can carry
    // the wait past it.
    while (m_sources.clock.now() < deadline) {
        const std::optional<QString> screen = co_await whileAlive(
            this,
            connection->runCommandOptional(QStringLiteral("waitForAgentReady#01"), capture, scope));
        // A failed capture counts as a blank screen, which means another look and not the end of
        // the wait.
        if (showsReadinessMark(screen.value_or(QString()), marks)) {
            // The first mark can show while the agent is still drawing, so the caller is told a
            // moment later. This pause is taken even when it runs past the deadline.
            co_await whileAlive(
                this, m_sources.commandPollingSleep.sleep(readinessSettle, scope.cancellation()));
            co_return true;
        }
        co_await whileAlive(
            this, m_sources.commandPollingSleep.sleep(readinessPoll, scope.cancellation()));
    }
    co_return false;
}

// Past the deadline the text goes anyway: the paste judges the screen once more itself.
bool AgentDeliveryAsking::isTurn(std::optional<AwaitingState> state, SessionTurn turn) {
    // agentReady is a turn for both kinds of caller, an open decision only for one that asked for
    // it. agentReadyUserTyping is no turn, and neither is an absent state.
    return state == AwaitingState::agentReady || (turn == SessionTurn::readyPromptOrDecision &&
                                                  state == AwaitingState::agentAwaitingDecision);
}

// Returns the same way whether the turn came or the time ran out, so a caller must not take the
// return as proof of a ready prompt.
QCoro::Task<void> AgentDelivery::waitForSessionTurn(
    const std::shared_ptr<SSHConnection>& connection, const QString& sessionName,
    const std::optional<QString>& socketName, SessionTurn turn, const AppModelTaskScope& scope) {
    const QString capture =
        TmuxCommands::capturePaneScrollbackPlain(sessionName, socketName, agentTextCaptureLines);
    const QDateTime deadline = m_sources.clock.now().addMSecs(turnWaitMilliseconds);
    while (m_sources.clock.now() < deadline) {
        const std::optional<QString> screen = co_await whileAlive(
            this, connection->runCommandOptional(QStringLiteral("waitForSessionTurnReady#01"),
                                                 capture, scope));
        if (isTurn(SessionStatus::detect(
                       {.scrollbackTail = screen.value_or(QString()), .hasEverSeenAgent = true}),
                   turn))
            co_return;
        co_await whileAlive(
            this, m_sources.commandPollingSleep.sleep(turnWaitPoll, scope.cancellation()));
    }
}

// ---- Into a listed session ----

QCoro::Task<void> AgentDelivery::sendText(QUuid serverId, QString sessionName,
                                          std::optional<QString> socketName, QString payload,
                                          AppModelTaskScope scope) {
    const Server* found = m_sources.savedServers.savedServer(serverId);
    if (!found)
        throw DispatchError::noServer();
    // Copied before the first await, as the pointer leads into the saved servers, which may change
    // while this waits.
    const Server server = *found;
    TmuxService::requireSessionName(sessionName);
    const std::shared_ptr<SSHConnection> connection =
        co_await whileAlive(this, m_sources.connections.connectTo(server));
    // Set up before the first command, so it covers every way out of here, a throw included.
    const BackgroundClose closing{connection};
    // Read after connecting, which may take a while, to get the latest sample. The reference and
    // the iterator are done with before the next await, during which the map may change.
    const QHash<SessionStateKey, AwaitingState>& states =
        m_sources.statusSampling.sessionStates().get();
    const auto state = states.constFind({serverId, sessionName, socketName});
    // A sample that already shows a free prompt saves the polling; no sample, or any other state,
    // means waiting. The sample may be out of date, which is acceptable because pasteIntoSession
    // captures the screen before it types.
    if (state == states.cend() || !isTurn(*state, SessionTurn::readyPrompt))
        co_await whileAlive(this, waitForSessionTurn(connection, sessionName, socketName,
                                                     SessionTurn::readyPrompt, scope));
    // Measured after the wait, so that use of the session during it counts in the draft decision.
    const std::optional<double> recency =
        secondsSinceLastHumanKeystroke(serverId, sessionName, socketName);
    co_await whileAlive(
        this, pasteIntoSession(connection, socketName, sessionName, payload, recency, scope));
}

std::optional<double>
AgentDelivery::secondsSinceLastHumanKeystroke(const QUuid& serverId, const QString& sessionName,
                                              const std::optional<QString>& socketName) const {
    // The first entry for exactly this session and socket decides. A last use 1500 ms ago gives
    // 1.5; a session that is not listed gives no value, which the draft decision receives as it
    // is.
    for (const RecentlyUsedSession& entry : m_sources.favorites.recentlyUsedSessions().get())
        if (entry.serverId == serverId && entry.tmuxSessionName == sessionName &&
            entry.socketName == socketName)
            return entry.lastUsedAt.msecsTo(m_sources.clock.now()) / 1000.0;
    return std::nullopt;
}

// ---- The agent's rename command ----

QCoro::Task<bool> AgentDelivery::sendRenameCommand(QUuid serverId, QString sessionName,
                                                   std::optional<QString> socketName, QString name,
                                                   AgentProfile profile, AppModelTaskScope scope) {
    const Server* found = m_sources.savedServers.savedServer(serverId);
    // Without a rename command there is nothing to type, so no connection is opened.
    if (!found || !profile.renameCommand)
        co_return false;
    const Server server = *found;
    try {
        // Inside the try, so a throw over the name ends as false like the other failures.
        // Cancellation ends as false too and is not passed on.
        TmuxService::requireSessionName(sessionName);
        const std::shared_ptr<SSHConnection> connection =
            co_await whileAlive(this, m_sources.connections.connectTo(server));
        const BackgroundClose closing{connection};
        // Awaited inside the try, so that what the typing throws is caught here as well.
        co_return co_await whileAlive(
            this, typeRenameCommand(connection, socketName, sessionName, name, profile, scope));
    } catch (...) {
    }
    co_return false;
}

QCoro::Task<bool> AgentDelivery::typeRenameCommand(std::shared_ptr<SSHConnection> connection,
                                                   std::optional<QString> socketName,
                                                   QString sessionName, QString name,
                                                   AgentProfile profile, AppModelTaskScope scope) {
    // Uses the capture that the paste uses and not the plain one, since agentTextVerdict reads the
    // style of the text.
    const std::optional<QString> screen = co_await whileAlive(
        this, connection->runCommandOptional(QStringLiteral("sendRenameCommand#01"),
                                             TmuxCommands::capturePaneScrollback(
                                                 sessionName, socketName, agentTextCaptureLines),
                                             scope));
    // A shell would run the command line instead of the agent renaming its conversation.
    if (!screen || !showsAgentPrompt(agentTextVerdict(*screen)))
        co_return false;
    const QString suffix = bufferSafeSessionName(sessionName);
    // Each typing counts its own sites.
    const QString typing = QStringLiteral("pasteThenEnter");
    // Here one paste is enough: with a command "/title" and the name "api", "/title api" goes in
    // and a single Enter sends it.
    if (profile.renameTakesInlineArgument) {
        co_await whileAlive(this, pasteThenEnter(connection, socketName, sessionName,
                                                 *profile.renameCommand + QLatin1Char(' ') + name,
                                                 QStringLiteral("pelicarte-autoname-") + suffix,
                                                 typing, 1, scope));
        co_return true;
    }
    // The command goes alone with its own Enter, and the name follows as a second entry from a
    // buffer of its own.
    co_await whileAlive(
        this, pasteThenEnter(connection, socketName, sessionName, *profile.renameCommand,
                             QStringLiteral("pelicarte-autoname-cmd-") + suffix, typing, 1, scope));
    // Leaves the agent time to ask for the name; typed too soon, it might not land in that
    // question.
    co_await whileAlive(
        this, m_sources.commandPollingSleep.sleep(renameArgumentPause, scope.cancellation()));
    co_await whileAlive(this, pasteThenEnter(connection, socketName, sessionName, name,
                                             QStringLiteral("pelicarte-autoname-arg-") + suffix,
                                             typing, 1, scope));
    // True says that the keys were sent; the new name is not read back.
    co_return true;
}

// Loads the text into a named buffer, pastes it, presses Enter and deletes the buffer. A buffer
// carries the text as it is, where send-keys would take a word such as Enter for a key. The
// parameters are references, so the caller's strings must last until the task ends.
QCoro::Task<void> AgentDelivery::pasteThenEnter(const std::shared_ptr<SSHConnection>& connection,
                                                const std::optional<QString>& socketName,
                                                const QString& sessionName, const QString& text,
                                                const QString& buffer, const QString& operation,
                                                int firstSite, const AppModelTaskScope& scope) {
    // firstSite numbers the four steps: 4 gives the tags #04 to #07, and 1 gives #01 to #04.
    co_await whileAlive(
        this, connection->runCommand(siteTag(operation, firstSite),
                                     TmuxCommands::loadBuffer(socketName, buffer, text), scope));
    co_await whileAlive(
        this,
        connection->runCommand(siteTag(operation, firstSite + 1),
                               TmuxCommands::pasteBuffer(sessionName, socketName, buffer), scope));
    // Enter is a command of its own after the paste, so sending does not hang on a line break at
    // the end of the text.
    co_await whileAlive(
        this, connection->runCommand(siteTag(operation, firstSite + 2),
                                     TmuxCommands::pressEnter(sessionName, socketName), scope));
    // Comes last because the paste reads the buffer; removing it keeps the text from staying
    // behind in the tmux server.
    co_await whileAlive(this, connection->runCommand(siteTag(operation, firstSite + 3),
                                                     TmuxCommands::deleteBuffer(socketName, buffer),
                                                     scope));
}

} // namespace pelicarte
