// New sessions, duplicates and new agent sessions: the name proposal, the one-round-trip
// creation, the presence poll, the launcher checks, the follow-up that re-lists the server, the
// duplicate on its server and the agent session started for a delivery.
#include "PelicarteKit/creation/SessionCreation.h"
#include "PelicarteKit/delivery/AgentDeliveryAsking.h"
#include "PelicarteKit/delivery/DispatchError.h"
#include "PelicarteKit/discovery/ListedSessionIndexReading.h"
#include "PelicarteKit/discovery/SessionDiscoveryAsking.h"
#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/events/Sleeping.h"
#include "PelicarteKit/favorites/FavoritesReading.h"
#include "PelicarteKit/preferences/PreferencesReading.h"
#include "PelicarteKit/servers/BackgroundClose.h"
#include "PelicarteKit/servers/ConnectionErrors.h"
#include "PelicarteKit/servers/ConnectionState.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/titles/SessionTitlesAsking.h"
#include "PelicarteKit/workspacelist/WorkspaceListAsking.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/concurrency/WhileAlive.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace pelicarte {

namespace {

using namespace std::chrono_literals;

constexpr int creationCaptureLines = 200;
constexpr std::chrono::milliseconds presencePollInterval{500};
constexpr std::chrono::milliseconds secondLauncherCheckDelay{1200};
constexpr double creationPresenceTimeout = 5.0;
constexpr auto duplicateStatusLifetime = 6s;
constexpr double newAgentReadyTimeout = 45.0;
constexpr int freeNameLimit = 999;

QString singleQuoted(const QString& value) {
    return QLatin1Char('\'') + TmuxCommands::escape(value) + QLatin1Char('\'');
}

ConnectionDiagnostic missingLauncherDiagnostic(const QString& baseCommand) {
    return {ConnectionFailureCategory::remoteCommandFailed,
            QStringLiteral("Command '") + baseCommand +
                QStringLiteral("' was not found on the server."),
            QStringLiteral("Please install it on the server, or select a different launch command "
                           "in Settings."),
            QStringLiteral("Launcher base command '") + baseCommand +
                QStringLiteral("' was reported missing by the shell inside the tmux session."),
            std::nullopt,
            std::nullopt};
}

// tmux stores such a name with a backslash added, so nothing could find the session by it.
ConnectionDiagnostic unstorableNameDiagnostic(const QString& name) {
    return {ConnectionFailureCategory::other,
            QStringLiteral("The name \"") + name +
                QStringLiteral("\" can't be used: tmux changes a name that holds \"\\\" or \"$\"."),
            QStringLiteral("Choose a name without them."),
            std::nullopt,
            std::nullopt,
            std::nullopt};
}

QString creationCapture(const QString& sessionName) {
    return TmuxCommands::capturePaneScrollbackPlain(sessionName, std::nullopt,
                                                    creationCaptureLines);
}

bool sameSessionAddress(const TmuxSession& a, const TmuxSession& b) {
    return a.name == b.name && a.socketName == b.socketName;
}

// A fresh listing, with the created sessions named name that were shown and it left out.
QList<TmuxSession> keepingCreated(QList<TmuxSession> fresh, const QList<TmuxSession>& shown,
                                  const QString& name) {
    for (const TmuxSession& kept : shown)
        if (kept.name == name &&
            std::none_of(fresh.cbegin(), fresh.cend(), [&](const TmuxSession& session) {
                return sameSessionAddress(session, kept);
            }))
            fresh.append(kept);
    return fresh;
}

} // namespace

SessionCreation::SessionCreation(Sources sources) : m_sources(std::move(sources)) {}

ConnectionDiagnostic SessionCreationAsking::newSessionNoShowDiagnostic() {
    return {ConnectionFailureCategory::remoteCommandFailed,
            QStringLiteral("The new terminal started but its agent didn't finish coming up, so it "
                           "closed."),
            QStringLiteral("This usually means the account it tried to use is busy or out of "
                           "capacity right now. Try again, or start the terminal on a different "
                           "account."),
            QStringLiteral("tmux session was created but did not appear in list-sessions within "
                           "the boot-confirm window; the launcher (kc/kctoken) likely exited "
                           "immediately."),
            std::nullopt,
            std::nullopt};
}

// ---- Names and command texts ----

QString SessionCreation::suggestedNewSessionName(const QUuid& serverId) const {
    QSet<QString> taken;
    for (const TmuxSession& session :
         m_sources.directory.sessionsByServerId().get().value(serverId))
        if (!session.socketName)
            taken.insert(session.name);
    for (int n = 1; n <= 999; ++n) {
        const QString name = QStringLiteral("work-") + QString::number(n);
        if (!taken.contains(name))
            return name;
    }
    return QStringLiteral("work-") + QString::number(m_sources.clock.now().toSecsSinceEpoch());
}

std::optional<QString> SessionCreation::sendKeysCommand(const QString& sessionName,
                                                        const QString& command,
                                                        const std::optional<QString>& socketName) {
    const QString text = command.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return TmuxCommands::sendTextThenEnter(sessionName, socketName, text);
}

// ---- Launcher checks ----

std::optional<QString> SessionCreation::launcherBaseCommand(const QString& command) {
    static const QRegularExpression blanks(QStringLiteral("[ \t\n]"));
    for (const QString& word : command.trimmed().split(blanks, Qt::SkipEmptyParts))
        if (!word.contains(QLatin1Char('=')))
            return word;
    return std::nullopt;
}

bool SessionCreation::containsToken(const QString& token, const QString& text) {
    if (token.isEmpty())
        return false;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(token, from);
        if (at < 0)
            return false;
        const qsizetype end = at + token.size();
        const bool boundedBefore = at == 0 || !text[at - 1].isLetterOrNumber();
        const bool boundedAfter = end == text.size() || !text[end].isLetterOrNumber();
        if (boundedBefore && boundedAfter)
            return true;
        from = end;
    }
}

bool SessionCreation::detectMissingLauncher(const QString& paneText, const QString& baseCommand) {
    static const std::array<QLatin1String, 7> shellPrefixes{
        QLatin1String("bash:"), QLatin1String("zsh:"), QLatin1String("sh:"),
        QLatin1String("dash:"), QLatin1String("ash:"), QLatin1String("ksh:"),
        QLatin1String("fish:")};
    if (baseCommand.isEmpty())
        return false;
    const QString base = baseCommand.toLower();
    for (const QString& rawLine : paneText.split(QLatin1Char('\n'))) {
        const QString line = rawLine.toLower();
        if (!containsToken(base, line))
            continue;
        if (line.contains(QLatin1String("command not found")) ||
            line.contains(QLatin1String("unknown command")))
            return true;
        if (!line.contains(QLatin1String("not found")))
            continue;
        qsizetype start = 0;
        while (start < line.size() && (line[start] == u' ' || line[start] == u'\t'))
            ++start;
        const QStringView rest = QStringView(line).mid(start);
        for (const QLatin1String& prefix : shellPrefixes)
            if (rest.startsWith(prefix))
                return true;
    }
    return false;
}

// ---- Presence ----

QCoro::Task<bool> SessionCreation::pollForNewTmuxSession(std::shared_ptr<SSHConnection> connection,
                                                         QString sessionName, double timeoutSeconds,
                                                         std::optional<QString> socketName,
                                                         AppModelTaskScope scope) {
    const QString probe = TmuxCommands::tmuxSessionPresenceProbe(sessionName, socketName);
    const QDateTime deadline =
        m_sources.clock.now().addMSecs(static_cast<qint64>(timeoutSeconds * 1000.0));
    while (m_sources.clock.now() < deadline) {
        const std::optional<QString> output = co_await whileAlive(
            this, connection->runCommandOptional(QStringLiteral("pollForNewTmuxSession#01"), probe,
                                                 scope));
        if (output && output->contains(QLatin1String("FOUND")))
            co_return true;
        co_await whileAlive(
            this, m_sources.commandPollingSleep.sleep(presencePollInterval, scope.cancellation()));
    }
    const std::optional<QString> output = co_await whileAlive(
        this,
        connection->runCommandOptional(QStringLiteral("pollForNewTmuxSession#02"), probe, scope));
    co_return output && output->contains(QLatin1String("FOUND"));
}

// ---- Creating ----

QCoro::Task<std::optional<QString>>
SessionCreation::createSession(QUuid serverId, NewSessionRequest request, AppModelTaskScope scope) {
    const Server* found = m_sources.savedServers.savedServer(serverId);
    if (!found)
        co_return std::nullopt;
    const Server server = *found;
    if (!request.name)
        request.name = suggestedNewSessionName(serverId);
    // A name tmux cannot take is no fault of the server: it is refused before an attempt begins.
    try {
        TmuxService::requireSessionName(*request.name);
    } catch (const SSHError& refusal) {
        m_sources.log.warning(QStringLiteral("tmux"), refusal.message());
        co_return std::nullopt;
    }
    if (!request.command) {
        const std::optional<TerminalLauncher> launcher = m_sources.preferences.defaultLauncher();
        request.command = launcher ? launcher->command : QString();
    }
    co_return co_await underNewTerminalAttempt(
        serverId, [&](const ConnectionStateAttempt& attempt) {
            return createSessionOn(server, attempt, request, scope);
        });
}

QCoro::Task<std::optional<QString>>
SessionCreation::underNewTerminalAttempt(QUuid serverId, NewTerminalStart start,
                                         SessionWriteSource source) {
    const ConnectionStateAttempt attempt =
        m_sources.connections.beginConnectionStateAttempt(serverId, source);
    const QPointer<SessionCreation> alive(this);
    std::exception_ptr failure;
    try {
        co_return co_await start(attempt);
    } catch (...) {
        failure = std::current_exception();
    }
    const bool cancelled = ConnectionErrors::isCancellation(failure);
    if (alive && cancelled)
        m_sources.connections.cancelConnectionStateAttempt(attempt);
    else if (alive)
        m_sources.connections.finishConnectionStateAttempt(
            attempt, ConnectionState::failed(serverId, ConnectionErrors::diagnosticOf(failure)));
    if (cancelled)
        throw CancellationError();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>>
SessionCreation::createSessionOn(const Server& server, const ConnectionStateAttempt& attempt,
                                 const NewSessionRequest& request, const AppModelTaskScope& scope) {
    // Everything after the creation looks the session up by the name tmux stores.
    const std::optional<QString> stored = TmuxCommands::storedName(*request.name);
    if (!stored) {
        m_sources.connections.finishConnectionStateAttempt(
            attempt, ConnectionState::failed(server.id, unstorableNameDiagnostic(*request.name)));
        co_return std::nullopt;
    }
    const QString name = *stored;
    const QString command = *request.command;
    const std::shared_ptr<SSHConnection> connection =
        co_await whileAlive(this, m_sources.connections.connectTo(server));
    BackgroundClose closing{connection};
    co_await whileAlive(
        this,
        connection->runCommand(
            QStringLiteral("createSession#01"),
            TmuxCommands::createSessionBundledCommand(name, command) + QStringLiteral(" && { ") +
                QLatin1String(SessionCreation::sessionOwnershipRecorderPath) + QLatin1Char(' ') +
                singleQuoted(name) + QStringLiteral(" 2>/dev/null || true; }"),
            scope));
    const bool present =
        co_await whileAlive(this, pollForNewTmuxSession(connection, name, creationPresenceTimeout,
                                                        std::nullopt, scope));
    if (!present) {
        m_sources.connections.finishConnectionStateAttempt(
            attempt, ConnectionState::failed(server.id, newSessionNoShowDiagnostic()));
        co_return std::nullopt;
    }
    if (const std::optional<QString> base = launcherBaseCommand(command)) {
        co_await whileAlive(this, cancellableSleep(300ms, scope.cancellation()));
        const std::optional<QString> pane = co_await whileAlive(
            this, connection->runCommandOptional(QStringLiteral("createSession#02"),
                                                 creationCapture(name), scope));
        if (pane && detectMissingLauncher(*pane, *base)) {
            m_sources.connections.finishConnectionStateAttempt(
                attempt, ConnectionState::failed(server.id, missingLauncherDiagnostic(*base)));
            try {
                co_await whileAlive(
                    this,
                    TmuxService(connection).killSession(name, std::nullopt, scope.cancellation()));
            } catch (const CancellationError&) {
                throw;
            } catch (...) {
            }
            co_return std::nullopt;
        }
    }

    m_sources.connections.finishConnectionStateAttempt(attempt,
                                                       ConnectionState::connected(server.id));
    fileNewSession(server.id, name, std::nullopt, request.fileInto);
    const TmuxSession provisional = startedSession(name, std::nullopt, command);
    if (m_sources.connections.isCurrent(attempt.dataLease))
        m_sources.discovery.noteCreatedSession(server.id, provisional);
    // The follow-up takes over the connection and its close.
    closing.connection.reset();
    TaskHandle::start(
        [self = QPointer<SessionCreation>(this),
         followUp = CreationFollowUp{connection, attempt, server.id, name, provisional, command,
                                     scope}](CancellationToken stop) -> QCoro::Task<void> {
            const BackgroundClose closingLater{followUp.connection};
            if (self)
                co_await self->followUpCreation(
                    followUp, self->m_sources.backgroundCancellation.forStop(stop));
        });
    co_return name;
}

TmuxSession SessionCreation::startedSession(const QString& name,
                                            const std::optional<QString>& socketName,
                                            const QString& command) const {
    TmuxSession started;
    started.name = name;
    started.socketName = socketName;
    started.windowCount = 1;
    started.createdAt = m_sources.clock.now();
    started.lastActivityAt = started.createdAt;
    if (!command.trimmed().isEmpty())
        started.currentCommand = command.trimmed();
    return started;
}

void SessionCreation::noteStartedSession(const QUuid& serverId, const QString& name,
                                         const std::optional<QString>& socketName,
                                         const QString& command) {
    m_sources.discovery.noteCreatedSession(serverId, startedSession(name, socketName, command));
}

void SessionCreation::fileNewSession(const QUuid& serverId, const QString& name,
                                     const std::optional<QString>& socketName,
                                     const std::optional<QUuid>& workspaceId) {
    const std::optional<QUuid> target =
        workspaceId ? workspaceId : m_sources.workspaceList.activeWorkspaceId().get();
    if (!target)
        return;
    WorkspaceItem item;
    item.id = QUuid::createUuid();
    item.serverId = serverId;
    item.tmuxSessionName = name;
    item.socketName = socketName;
    m_sources.workspaceListAsking.addItem(item, *target);
}

QCoro::Task<void> SessionCreation::followUpCreation(CreationFollowUp followUp,
                                                    CancellationToken cancellation) {
    const QUuid serverId = followUp.serverId;
    const TmuxService service(followUp.connection);
    std::optional<QList<TmuxSession>> fresh;
    try {
        fresh = co_await whileAlive(this, service.listSessions(cancellation));
    } catch (const CancellationError&) {
        co_return;
    } catch (...) {
    }
    const bool current = m_sources.connections.isCurrent(followUp.attempt.dataLease);
    if (current && fresh)
        m_sources.discovery.adoptRoster(
            serverId,
            keepingCreated(*fresh, m_sources.directory.sessionsByServerId().get().value(serverId),
                           followUp.name));
    else if (current)
        m_sources.discovery.withdrawCreatedSession(serverId, followUp.provisional);
    if (fresh && current) {
        m_sources.workspaceListAsking.backfillUnfiledSessions(serverId, m_sources.otherTerminals);
        m_sources.titles.backfillCachedTitles(serverId);
    }
    if (fresh)
        co_await whileAlive(this,
                            m_sources.titles.applySidecarTitles(serverId, service, cancellation));

    const std::optional<QString> base = launcherBaseCommand(followUp.command);
    if (!base)
        co_return;
    try {
        co_await whileAlive(
            this, m_sources.commandPollingSleep.sleep(secondLauncherCheckDelay, cancellation));
    } catch (...) {
        co_return;
    }
    const std::optional<QString> pane = co_await whileAlive(
        this, followUp.connection->runCommandOptional(
                  QStringLiteral("createSession#03"), creationCapture(followUp.name),
                  followUp.scope.withCancellation(cancellation)));
    if (detectMissingLauncher(pane.value_or(QString()), *base))
        noteMissingLauncher(MissingLauncherHint{serverId, followUp.name, *base});
}

void SessionCreation::noteMissingLauncher(const MissingLauncherHint& hint) {
    m_missingLauncherHint.set(hint);
}

void SessionCreation::dismissMissingLauncherHint(const QUuid& serverId,
                                                 const QString& sessionName) {
    const auto& hint = m_missingLauncherHint.get();
    if (hint && hint->serverId == serverId && hint->sessionName == sessionName)
        m_missingLauncherHint.set(std::nullopt);
}

// ---- Duplicates ----

void SessionCreation::duplicateSession(const QUuid& serverId, const QString& sessionName,
                                       const std::optional<QString>& socketName,
                                       const QString& displayName) {
    if (m_duplicateInFlight.get())
        return;
    if (socketName) {
        setDuplicateStatus(QStringLiteral("Only your own sessions can be duplicated."));
        return;
    }
    if (!m_sources.savedServers.savedServer(serverId))
        return;
    const SessionConnectionInfo info =
        m_sources.labels.connectionInfo(serverId, sessionName, std::nullopt, displayName);
    if (info.workingDirectory.value_or(QString()).isEmpty()) {
        setDuplicateStatus(QStringLiteral("Couldn't duplicate ") + displayName +
                           QStringLiteral(": its folder isn't known yet. Open the terminal once, "
                                          "then try again."));
        return;
    }
    const QString newConversationId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    const std::optional<TerminalLauncher> launcher = m_sources.preferences.defaultLauncher();
    DuplicateSession::Input input{*info.workingDirectory,
                                  info.sessionId,
                                  sessionName,
                                  suggestedNewSessionName(serverId),
                                  newConversationId,
                                  QStringLiteral("kcr ") + newConversationId,
                                  launcher ? launcher->command : QString()};
    noteDuplicateStarted(displayName);
    TaskHandle::start([self = QPointer<SessionCreation>(this), input = std::move(input), serverId,
                       displayName](CancellationToken cancellation) -> QCoro::Task<void> {
        if (!self)
            co_return;
        co_await self->runDuplicate(input, serverId, displayName, std::move(cancellation));
    });
}

QCoro::Task<void> SessionCreation::runDuplicate(DuplicateSession::Input input, QUuid serverId,
                                                QString displayName,
                                                CancellationToken cancellation) {
    const QPointer<SessionCreation> alive(this);
    std::optional<DuplicateSession::Result> result;
    std::exception_ptr failure;
    try {
        result = co_await whileAlive(
            this, m_sources.duplicates.runDuplicate(input, serverId, cancellation));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    const bool cancelled =
        cancellation.isCancelled() || (failure && ConnectionErrors::isCancellation(failure));
    if (failure && !ConnectionErrors::isCancellation(failure))
        result =
            DuplicateSession::Failure{ConnectionErrors::diagnosticOf(failure).userFacingMessage};
    if (result)
        finishDuplicate(*result, serverId, displayName);
    noteDuplicateEnded(cancelled);
}

void SessionCreation::noteDuplicateStarted(const QString& displayName) {
    m_duplicateInFlight.set(true);
    m_duplicateStatusMessage.set(QStringLiteral("Duplicating ") + displayName +
                                 QStringLiteral("… this can take a minute the first time."));
}

void SessionCreation::noteDuplicateEnded(bool cancelled) {
    m_duplicateInFlight.set(false);
    if (cancelled)
        m_duplicateStatusMessage.set(std::nullopt);
}

void SessionCreation::noteDuplicateWindowOpened(const SessionWindowKey& key) {
    if (m_pendingDuplicateWindow.get() == key)
        m_pendingDuplicateWindow.set(std::nullopt);
}

void SessionCreation::finishDuplicate(const DuplicateSession::Result& result, const QUuid& serverId,
                                      const QString& displayName) {
    if (const auto* failed = std::get_if<DuplicateSession::Failure>(&result)) {
        m_duplicateStatusMessage.set(QStringLiteral("Couldn't duplicate ") + displayName +
                                     QStringLiteral(": ") + humanizeDuplicateError(failed->reason));
    } else {
        const auto& success = std::get<DuplicateSession::Success>(result);
        const QString& name = success.tmuxSession;
        if (const std::optional<QUuid> active = m_sources.workspaceList.activeWorkspaceId().get())
            fileNewSession(serverId, name, std::nullopt, active);
        if (!m_sources.listedSessions.find({serverId, name, std::nullopt}))
            m_sources.discovery.noteCreatedSession(serverId,
                                                   startedSession(name, std::nullopt, QString()));
        m_pendingDuplicateWindow.set(SessionWindowKey{serverId, name, std::nullopt, name});
        const QString fresh = success.transcript == DuplicateSession::Transcript::fresh
                                  ? QStringLiteral(" (started fresh — its conversation couldn't be "
                                                   "copied)")
                                  : QString();
        m_duplicateStatusMessage.set(QStringLiteral("Duplicated ") + displayName +
                                     QStringLiteral(" as ") + name + fresh + QLatin1Char('.'));
    }
    m_duplicateInFlight.set(false);
    scheduleClearDuplicateStatus();
}

void SessionCreation::setDuplicateStatus(const QString& text) {
    m_duplicateStatusMessage.set(text);
    scheduleClearDuplicateStatus();
}

void SessionCreation::scheduleClearDuplicateStatus() {
    const QUuid token = QUuid::createUuid();
    m_duplicateStatusClearToken = token;
    TaskHandle::start([self = QPointer<SessionCreation>(this),
                       token](CancellationToken cancellation) -> QCoro::Task<void> {
        try {
            co_await self->m_sources.loopSleep.sleep(duplicateStatusLifetime, cancellation);
        } catch (...) {
        }
        if (self && self->m_duplicateStatusClearToken == token && !self->m_duplicateInFlight.get())
            self->m_duplicateStatusMessage.set(std::nullopt);
    });
}

QString SessionCreation::humanizeDuplicateError(const QString& reason) {
    static const QHash<QString, QString> sentences{
        {QStringLiteral("worktree_add_failed"),
         QStringLiteral("couldn't create the copy's git branch. Make sure the folder's git "
                        "repository is in a clean enough state to add a worktree.")},
        {QStringLiteral("too_many_copies"),
         QStringLiteral("there are already too many copies of this folder. Clean up old ones and "
                        "try again.")},
        {QStringLiteral("too_many_branches"),
         QStringLiteral("there are already too many duplicate branches. Clean up old ones and "
                        "try again.")},
        {QStringLiteral("mkdir_failed"),
         QStringLiteral("couldn't create the copy's folder (permissions or disk space).")},
        {QStringLiteral("no_result"),
         QStringLiteral("the copy didn't report back as expected. Check the server and try "
                        "again.")},
        {QStringLiteral("malformed_success"),
         QStringLiteral("the copy didn't report back as expected. Check the server and try "
                        "again.")},
    };
    return sentences.value(reason, reason);
}

// ---- Into a new agent session ----

QCoro::Task<QString>
SessionCreation::createAgentSessionAndSend(std::optional<QString> suggestedName, QString payload,
                                           AppModelTaskScope scope) {
    const std::optional<QUuid> serverId = doSomethingForMeTargetServerId();
    const Server* found = serverId ? m_sources.savedServers.savedServer(*serverId) : nullptr;
    if (!found)
        throw DispatchError::noServer();
    const Server server = *found;
    const QString socket = m_sources.agentSocketName;
    const AgentProfile& profile = AgentProfile::claude();
    const QString wanted = AgentDeliveryAsking::sanitizedSessionName(suggestedName)
                               .value_or(suggestedNewSessionName(server.id));
    TmuxService::requireSessionName(wanted);

    const std::shared_ptr<SSHConnection> connection =
        co_await whileAlive(this, m_sources.connections.connectTo(server));
    const BackgroundClose closing{connection};
    co_await whileAlive(this, m_sources.agentDelivery.ensureManagedLauncherAvailable(
                                  connection, profile.launcher, scope));
    const QString name =
        co_await whileAlive(this, freeSessionName(connection, wanted, socket, scope));
    const std::optional<QString> start = TmuxCommands::newLauncherNextSession(
        name, profile.launcher, TmuxCommands::ExistingSession::fail);
    if (!start)
        throw DispatchError::managedLauncherUnavailable(profile.launcher);
    co_await whileAlive(this, connection->runCommand(QStringLiteral("createAgentSessionAndSend#01"),
                                                     *start, scope));
    // The agent takes seconds to come up: the list shows its session meanwhile, filed where
    // it stays.
    fileNewSession(server.id, name, socket, std::nullopt);
    noteStartedSession(server.id, name, socket, profile.launcher);
    co_await whileAlive(this, m_sources.agentDelivery.waitForAgentReady(
                                  connection, socket, name, newAgentReadyTimeout, profile, scope));
    co_await whileAlive(this, m_sources.agentDelivery.pasteIntoSession(
                                  connection, socket, name, payload, std::nullopt, scope));

    const TmuxService service(connection);
    const QList<TmuxSession> fresh =
        co_await whileAlive(this, service.listSessions(scope.cancellation()));
    m_sources.discovery.publishMergedListing(server.id, fresh);
    m_sources.titles.backfillCachedTitles(server.id);
    co_await whileAlive(
        this, m_sources.titles.applySidecarTitles(server.id, service, scope.cancellation()));
    co_return name;
}

// tmux's -A would attach to a running session of that name and type into someone else's work.
QCoro::Task<QString> SessionCreation::freeSessionName(std::shared_ptr<SSHConnection> connection,
                                                      QString name, QString socketName,
                                                      AppModelTaskScope scope) {
    for (int n = 1; n <= freeNameLimit; ++n) {
        const QString candidate = n == 1 ? name : name + QLatin1Char('-') + QString::number(n);
        const bool taken = co_await whileAlive(
            this, pollForNewTmuxSession(connection, candidate, 0.0, socketName, scope));
        if (!taken)
            co_return candidate;
    }
    throw SSHError::other(QStringLiteral("Every session name starting with ") + name +
                          QStringLiteral(" is taken on this server."));
}

// ---- Picking a server and a name ----

std::optional<QUuid> SessionCreation::doSomethingForMeTargetServerId() const {
    const QList<Server>& servers = m_sources.savedServers.servers().get();
    const QList<RecentlyUsedSession>& recent = m_sources.favorites.recentlyUsedSessions().get();
    if (!recent.isEmpty() && m_sources.savedServers.savedServer(recent.first().serverId))
        return recent.first().serverId;
    if (servers.isEmpty())
        return std::nullopt;
    return servers.first().id;
}

std::optional<QUuid> SessionCreation::newSessionRecentServerId() const {
    const RecentlyUsedSession* latest = nullptr;
    for (const RecentlyUsedSession& entry : m_sources.favorites.recentlyUsedSessions().get())
        if (entry.lastUsedAt >= m_sources.runStartedAt &&
            (!latest || entry.lastUsedAt > latest->lastUsedAt))
            latest = &entry;
    return latest ? std::optional(latest->serverId) : std::nullopt;
}

std::optional<QUuid> SessionCreation::newSessionDefaultServerId() const {
    for (const Server& server : m_sources.savedServers.servers().get())
        if (server.isDefault)
            return server.id;
    return std::nullopt;
}

} // namespace pelicarte
