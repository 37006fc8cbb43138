/*
 * Takes a session from request to live output and decides what follows when that fails. start()
 * claims a generation from m_attachGate, startAttempt() clears the previous attachment and
 * connects, and attachAndGoLive() inspects the pane, attaches tmux, fills the screen and starts
 * the pump. Starts can overlap because they suspend many times; the latest claim owns the shared
 * members, and an older start that finds itself stale withdraws. Errors come together in
 * startAttempt(), which cleans up before handleStartFailure() picks the message and decides
 * whether to arm recovery.
 */
#include "PelicarteKit/events/Sleeping.h"
#include "PelicarteKit/screens/pane/TerminalSessionModel.h"
#include "PelicarteKit/servers/ServerConnectionsAsking.h"

#include "PelicarteKit/discovery/SessionDiscoveryAsking.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/servers/SavedServersReading.h"

#include "PelicarteCore/diagnostics/ConnectionDiagnostics.h"
#include "PelicarteCore/policy/StartupAttachRecoveryPolicy.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/status/ActivityLines.h"

namespace pelicarte {

namespace {

using namespace std::chrono_literals;

const QString serverGoneMessage = QStringLiteral("That server isn't in your list anymore.");
const QString declinedMessage =
    QStringLiteral("That wasn't confirmed, so Pelicarte did not connect.");
constexpr int initialColumns = 80;
constexpr int initialRows = 24;
constexpr std::chrono::milliseconds rendererSizeReapplyDelay{300};
constexpr std::chrono::milliseconds displayHealCheckDelay{700};
constexpr std::chrono::seconds speechSuppressedAfterAttach{2};

QByteArray framedHistory(const QString& history) {
    return QStringLiteral("\r\n\u2014 recent history \u2014\r\n\r\n").toUtf8() + history.toUtf8() +
           QStringLiteral("\r\n\r\n\u2014 end of history; live session below \u2014\r\n\r\n")
               .toUtf8();
}

// Tells whether a connect error is worth another try. The kind unreachable settles it alone;
// otherwise the raw text is translated and its category decides, so a handshake timeout reported
// under another kind is retried too.
bool isTransient(const SSHError& error) {
    if (error.kind() == SSHError::Kind::unreachable)
        return true;
    const ConnectionFailureCategory category =
        ConnectionDiagnostics::translate(error.rawMessage()).category;
    return category == ConnectionFailureCategory::unreachable ||
           category == ConnectionFailureCategory::timeoutDuringHandshake;
}

} // namespace

// Reads the gate through self and not through this, so it gives an answer even when the model was
// destroyed during a wait; a destroyed model counts as stale.
bool TerminalSessionModel::isStale(const QPointer<TerminalSessionModel>& self,
                                   std::uint64_t generation) {
    return !self || !self->m_attachGate.isCurrent(generation);
}

QCoro::Task<void> TerminalSessionModel::start(SessionStart request,
                                              TerminalSessionServices services) {
    const QPointer self(this);
    // The claim makes earlier starts stale at their next check, so of two quick starts only the
    // later one goes on to install its channel.
    const std::uint64_t generation = m_attachGate.claim();
    // A start that replaces one still attaching the same session takes over its held keys.
    const bool sameSession = m_liveTitleServerId == request.serverId &&
                             m_liveTitleSessionName == request.sessionName &&
                             m_liveTitleSocketName == request.socketName;
    // Held keys belong to the session they were typed for. Going from session "build" to "logs"
    // drops them with a warning; restarting "build" on the same server and socket keeps them.
    if (!sameSession && !m_heldKeys.isEmpty()) {
        m_heldKeys.clear();
        warnKeystrokesDropped();
    }
    m_holdingKeysFor = generation;
    co_await startAttempt(std::move(request), services, generation);
    // A live attach hands its keys over once tmux has drawn (the pump's business).
    if (self && !m_channel)
        releaseHeldKeys(generation, false);
}

// Ends the holding of keys for one start and either writes them or drops them with a warning. A
// start that has been replaced finds a newer number in m_holdingKeysFor and returns, leaving the
// keys to its successor.
void TerminalSessionModel::releaseHeldKeys(std::uint64_t generation, bool deliver) {
    if (m_holdingKeysFor != generation)
        return;
    m_holdingKeysFor.reset();
    // The exchange empties the member before the write, so the same keys cannot go out twice.
    QByteArray keys = std::exchange(m_heldKeys, {});
    if (keys.isEmpty())
        return;
    if (deliver && m_channel)
        writeToChannel(m_channel, std::move(keys), true);
    else
        warnKeystrokesDropped();
}

QCoro::Task<void> TerminalSessionModel::startAttempt(SessionStart request,
                                                     TerminalSessionServices services,
                                                     std::uint64_t generation) {
    const QPointer self(this);
    const QPointer<const StatusSamplingReading> alive(&services.sampling);
    // Taken before the first wait, so the cutoff stored below marks the moment this attempt began
    // and not a later one.
    const std::uint64_t epoch = services.sampling.lastIssuedPaneTailAuthorityEpoch();

    const TerminalChannelIdentity identity{request.serverId, request.sessionName,
                                           request.socketName, QUuid::createUuid(), generation};
    m_terminalReplyIdentity = identity;
    m_terminalReplyMode = TerminalReplyMode::unknown;
    m_terminalReplyAuthorityEpochCutoff = ReplyAuthorityCutoff{generation, epoch};
    m_lastAcceptedTerminalReplyAuthorityEpoch = epoch;
    m_channelHandle->activate(identity, TerminalReplyMode::unknown);
    if (m_dependencies.terminalReplyActivationHook)
        co_await m_dependencies.terminalReplyActivationHook(identity);
    if (isStale(self, generation))
        co_return;

    if (m_terminalDelegate)
        m_terminalDelegate->setOutboundGeneration(generation);
    // A start from anywhere but the reconnect loop takes over from it: the loop and the periodic
    // rearm are cancelled and their state is reset. The loop's own attempt has to skip this, or it
    // would cancel the loop that made it.
    if (request.trigger != TerminalAttachTrigger::autoReattach) {
        cancelTask(m_autoReattachTask);
        setAutoReattachTask(std::nullopt);
        cancelPeriodicRearm();
        m_periodicRecoveryRearmsScheduled = 0;
        m_awaitingConnectivityRecovery = false;
    }
    // Uses emplace because a struct with reference members can be constructed anew but not
    // assigned.
    m_services.emplace(services);
    m_servicesAlive = alive;
    // Recorded before there is a connection, so even a start that fails leaves the identity from
    // which a refresh can restart.
    m_liveTitleServerId = request.serverId;
    m_liveTitleSessionName = request.sessionName;
    m_liveTitleSocketName = request.socketName;
    m_startupError.set(std::nullopt);
    m_startupDiagnostic.set(std::nullopt);
    // The reconnect loop keeps its own warning up through its attempts.
    if (request.trigger != TerminalAttachTrigger::autoReattach)
        m_channelWarning.set(std::nullopt);
    m_connectionEnded.set(false);
    m_lastAttachSessionGone = false;

    stopOutput();
    cancelTask(m_deferredOverflowRecoveryTask);
    // The member is emptied before the wait, so a resize that arrives during the close finds no
    // channel and is only stashed.
    const std::shared_ptr<SSHTerminalChannel> old = std::exchange(m_channel, nullptr);
    m_liveTmuxService.reset();
    m_lastDisplayAutoHealAt.reset();
    cancelTask(m_displayHealTask);
    m_liveConnection.reset();
    if (old)
        co_await old->close();
    if (isStale(self, generation))
        co_return;
    // Cleared after the stale check, since by then the buffer may belong to a newer start.
    m_pendingPreDelegateBytes.clear();
    m_pendingPreDelegateGeneration.reset();

    if (!alive)
        co_return;
    const QList<Server> servers = services.savedServers.servers().get();
    const auto server = std::find_if(servers.begin(), servers.end(), [&](const Server& candidate) {
        return candidate.id == request.serverId;
    });
    // A server no longer in the list returns here, ahead of the failure handling, so no recovery
    // is armed for it.
    if (server == servers.end()) {
        m_startupError.set(serverGoneMessage);
        co_return;
    }

    std::shared_ptr<SSHConnection> connection;
    // A catch handler may not contain co_await, so the exception is stored and the asynchronous
    // cleanup runs after the block.
    std::exception_ptr failure;
    try {
        co_await m_dependencies.neighbours.get().authorizeStoredCredentialAccess(*server);
        if (isStale(self, generation))
            co_return;
        const std::shared_ptr<SSHConnectionFactoryProviding> factory =
            m_dependencies.connectionFactoryProvider
                ? m_dependencies.connectionFactoryProvider
                : services.connectionsAsking.backgroundConnectionFactory();
        std::shared_ptr<SSHConnection> opened =
            co_await connectWithTransientRetry(factory, *server, request.cancellation);
        // Only this frame knows the new connection so far, so a stale start has to close it
        // itself.
        if (isStale(self, generation)) {
            co_await opened->close();
            co_return;
        }
        // Set before attaching, so the failure path below has a connection to close if the attach
        // throws.
        connection = std::move(opened);
        co_await attachAndGoLive(request, generation, connection);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // With the model destroyed its members are out of reach, so the connection is closed directly
    // and no message is set.
    if (!self) {
        if (connection)
            co_await connection->close();
        co_return;
    }
    co_await cleanupFailedStartAttempt(connection, generation);
    // The cleanup waits as well, so staleness is tested once more; otherwise an old error could
    // cover the state of a newer start.
    if (!isStale(self, generation))
        handleStartFailure(failure, request);
}

// The three reads leave together, so the start waits one round trip for them instead of three;
// the history is read before it is known whether it will be shown, and simply dropped when not.
// Each is awaited to its end, since it runs on the service this frame holds.
QCoro::Task<TerminalSessionModel::PaneInspection>
TerminalSessionModel::inspectPane(const SessionStart& request) {
    const std::shared_ptr<TmuxService> tmux = m_liveTmuxService;
    // QCoro tasks start running when they are created, so these calls send the reads now and the
    // awaits below only collect the results.
    QCoro::Task<bool> alternate =
        tmux->paneIsAlternate(request.sessionName, request.socketName, request.cancellation);
    QCoro::Task<TmuxService::PaneLayoutInfo> layout =
        tmux->paneLayoutInfo(request.sessionName, request.socketName, request.cancellation);
    std::optional<QCoro::Task<QString>> history;
    // A clean repaint shows no history, so that read is left out.
    if (!request.forceCleanRepaint)
        history = tmux->captureScrollbackPlain(request.sessionName, request.socketName,
                                               historyLines, request.cancellation);
    PaneInspection inspection;
    try {
        // A failed read leaves its field as initialised and does not stop the attach; the same
        // goes for the two below.
        inspection.isAlt = co_await std::move(alternate);
    } catch (...) {
    }
    try {
        inspection.layout = co_await std::move(layout);
    } catch (...) {
    }
    if (history) {
        try {
            inspection.history = co_await std::move(*history);
        } catch (...) {
        }
    }
    // The catch blocks above swallow a cancellation along with the other errors; this raises it
    // again.
    request.cancellation.throwIfCancelled();
    co_return inspection;
}

QCoro::Task<std::optional<QByteArray>>
TerminalSessionModel::historyPrelude(const SessionStart& request,
                                     const PaneInspection& inspection) {
    // A clean repaint records the state of the pane before the attach and returns no prelude, so
    // the screen is filled by live output alone.
    if (request.forceCleanRepaint) {
        // Named: a braced temporary inside co_await is destroyed twice by this compiler.
        const TerminalSessionNeighbours::DuplicateBarDiagnostic diagnostic{
            m_liveTmuxService,
            {request.serverId, request.sessionName, request.socketName},
            inspection.isAlt,
            inspection.layout,
            request.cancellation};
        co_await m_dependencies.neighbours.get().recordDuplicateBarDiagnostic(diagnostic);
        co_return std::nullopt;
    }
    // History goes only above a plain single pane. An alternate screen, several panes or a failed
    // capture give none, while a layout that could not be read does not count as several panes.
    if (inspection.isAlt || (inspection.layout && inspection.layout->isMultiPane()) ||
        !inspection.history)
        co_return std::nullopt;
    // A capture of nothing but blank lines trims to empty, so no banner is shown around it.
    const QString history = inspection.history->trimmed();
    if (history.isEmpty() || SessionStatus::scrollbackLooksLikeWrappedSession(history))
        co_return std::nullopt;
    co_return framedHistory(history);
}

QCoro::Task<void> TerminalSessionModel::attachAndGoLive(SessionStart request,
                                                        std::uint64_t generation,
                                                        std::shared_ptr<SSHConnection> connection) {
    const QPointer self(this);
    const auto tmux = m_dependencies.tmuxTiming
                          ? std::make_shared<TmuxService>(connection, *m_dependencies.tmuxTiming)
                          : std::make_shared<TmuxService>(connection);
    // Stored before the inspection, because inspectPane and historyPrelude take the service from
    // the member.
    m_liveTmuxService = tmux;
    m_liveConnection = connection;

    const PaneInspection inspection = co_await inspectPane(request);
    if (!self)
        co_return;
    const std::optional<QByteArray> prelude = co_await historyPrelude(request, inspection);
    request.cancellation.throwIfCancelled();
    // The 80 by 24 size serves only for the attach itself; applyRendererSizeToChannel replaces it
    // below once a renderer size is known.
    const std::shared_ptr<SSHTerminalChannel> channel = co_await tmux->attach(
        request.sessionName, request.socketName, initialColumns, initialRows, prelude.has_value(),
        TmuxAttachPeerPolicy::preservePeers, request.cancellation);
    // Until m_channel is set this frame alone holds the channel, so both stale exits before that
    // point close it.
    if (isStale(self, generation)) {
        co_await channel->close();
        co_return;
    }
    m_speakExtractor = SpokenLineExtractor();
    // The order gives the screen its layout: wipe, then history, then live output, which the pump
    // delivers only after the last step.
    feedRenderer(clearTerminalDisplayBytes(), std::nullopt, false);
    if (prelude)
        feedRenderer(*prelude, std::nullopt, false);
    if (isStale(self, generation)) {
        co_await channel->close();
        co_return;
    }

    // From here the attach counts as live: start() no longer drops the held keys, and
    // applyRendererSizeToChannel, which returns when there is no channel, can do its work.
    m_channel = channel;
    m_warnedKeystrokeDropThisEpisode = false;
    cancelPeriodicRearm();
    m_periodicRecoveryRearmsScheduled = 0;
    m_awaitingConnectivityRecovery = false;
    m_voiceSpeakSuppressedUntil = now().addSecs(speechSuppressedAfterAttach.count());
    m_channelHandle->install(channel, *m_terminalReplyIdentity, m_terminalReplyMode);

    // The delegate may have changed during the waits since startAttempt, so it is given the
    // generation again.
    if (m_terminalDelegate)
        m_terminalDelegate->setOutboundGeneration(generation);
    applyRendererSizeToChannel();
    scheduleRendererSizeReapply();
    if (request.forceCleanRepaint) {
        try {
            co_await tmux->forceFullRepaint(request.socketName, request.cancellation);
        } catch (...) {
        }
        // The empty catch lets a failed repaint pass but would hide a cancellation too, hence this
        // test. A stale start need not close the channel here: it sits in m_channel, where the
        // newer start picks it up and closes it.
        request.cancellation.throwIfCancelled();
        if (isStale(self, generation))
            co_return;
    } else if (request.trigger != TerminalAttachTrigger::autoReattach) {
        // Left out after a clean repaint, which is the repair itself; a check there could chain
        // one repair to the next. Automatic reattaches skip it as well.
        scheduleDisplayHealCheck();
    }
    pumpOutput(channel);
}

void TerminalSessionModel::scheduleRendererSizeReapply() {
    // Not stored: nothing cancels it, and it only pushes the current size again.
    startDelayed(rendererSizeReapplyDelay, true,
                 [](TerminalSessionModel& model, CancellationToken) -> QCoro::Task<void> {
                     // If the channel has gone after the 300 ms the call returns at once; if
                     // another has replaced it, that one receives the current size.
                     model.applyRendererSizeToChannel();
                     co_return;
                 });
}

void TerminalSessionModel::scheduleDisplayHealCheck() {
    // A second schedule within the 700 ms replaces the first, so one check is pending at most.
    cancelTask(m_displayHealTask);
    m_displayHealTask =
        startDelayed(displayHealCheckDelay, false,
                     [](TerminalSessionModel& model, CancellationToken token) -> QCoro::Task<void> {
                         co_await model.checkAndAutoHealDisplay(token);
                     });
}

// Makes up to three attempts. A transient failure of the first waits 1 s and of the second 3 s;
// the third is thrown, as attempt is then 2, the size of waits. Other SSH errors are thrown at
// once, and exceptions of other types pass straight through.
QCoro::Task<std::shared_ptr<SSHConnection>> TerminalSessionModel::connectWithTransientRetry(
    std::shared_ptr<SSHConnectionFactoryProviding> factory, Server server,
    CancellationToken cancellation) {
    static constexpr std::array<std::chrono::nanoseconds, 2> waits{1s, 3s};
    const QPointer self(this);
    const auto sleep = m_dependencies.transientRetrySleep;
    for (std::size_t attempt = 0;; ++attempt) {
        try {
            co_return co_await factory->connect(server);
        } catch (const SSHError& error) {
            if (!self || !isTransient(error) || attempt == waits.size())
                throw;
        }
        co_await sleep->sleep(waits[attempt], cancellation);
        // A model destroyed during the wait ends the retries; startAttempt then finds self null
        // and returns without a message.
        if (!self)
            throw CancellationError();
    }
}

QCoro::Task<void>
TerminalSessionModel::cleanupFailedStartAttempt(std::shared_ptr<SSHConnection> connection,
                                                std::uint64_t generation) {
    // The members are cleared only while this start still owns them, since after a newer claim
    // they may hold that start's objects. The connection is this start's own and is closed either
    // way.
    if (m_attachGate.isCurrent(generation)) {
        stopOutput();
        revokeReplyAuthority();
        m_channel.reset();
        m_liveTmuxService.reset();
        m_liveConnection.reset();
    }
    if (connection)
        co_await connection->close();
}

// Sorts the error by rethrowing it. A cancellation shows nothing, a vanished session or a declined
// login sets a message without a diagnostic, and the rest are translated into both. Only that last
// group can arm recovery.
void TerminalSessionModel::handleStartFailure(const std::exception_ptr& error,
                                              const SessionStart& request) {
    // With an unreachable server, a manual refresh arms recovery, while an attempt by the
    // reconnect loop only sets the message.
    const bool mayArm = request.trigger != TerminalAttachTrigger::autoReattach;
    QString raw;
    bool arm = false;
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return;
    } catch (const SSHError& failure) {
        if (failure.kind() == SSHError::Kind::sessionGone) {
            m_lastAttachSessionGone = true;
            m_startupError.set(QStringLiteral("The session \u201c") + failure.name() +
                               QStringLiteral("\u201d isn't running on the server anymore."));
            if (const TerminalSessionServices* const held = services())
                held->discovery.forgetSessionEverywhere(request.serverId, request.sessionName,
                                                        request.socketName);
            return;
        }
        raw = failure.rawMessage();
        // The refusal is recognised by its exact text, so the code that throws it has to use the
        // same wording; a changed string would go through the translation instead.
        if (raw == declinedMessage) {
            m_startupError.set(raw);
            return;
        }
        switch (failure.kind()) {
        case SSHError::Kind::unreachable:
        case SSHError::Kind::channelClosed:
            arm = true;
            break;
        // This kind does not tell whether waiting could help, so the text decides. Kinds that
        // reach default do not arm.
        case SSHError::Kind::other:
            arm = StartupAttachRecoveryPolicy::shouldArmRecovery(raw);
            break;
        default:
            break;
        }
    } catch (const std::exception& failure) {
        raw = QString::fromUtf8(failure.what());
        arm = StartupAttachRecoveryPolicy::shouldArmRecovery(raw);
    } catch (...) {
        raw = QStringLiteral("unknown error");
    }
    const ConnectionDiagnostic diagnostic = ConnectionDiagnostics::translate(raw);
    m_startupError.set(diagnostic.userFacingMessage);
    m_startupDiagnostic.set(diagnostic);
    if (mayArm && arm)
        armRecovery();
}

// A later successful attach undoes both steps: attachAndGoLive cancels the rearm and clears the
// flag.
void TerminalSessionModel::armRecovery() {
    m_awaitingConnectivityRecovery = true;
    schedulePeriodicRecoveryRearmIfNeeded();
}

// The order of the test matters: after a clean detach beginAutoReattachIfWarranted() is not even
// called. For other reasons, or none, the session is marked ended only if no reattach begins.
void TerminalSessionModel::markConnectionEnded(std::optional<TerminalCloseReason> closeReason) {
    if (closeReason == TerminalCloseReason::cleanDetach || !beginAutoReattachIfWarranted())
        m_connectionEnded.set(true);
}

} // namespace pelicarte
