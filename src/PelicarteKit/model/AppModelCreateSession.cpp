// Creating a session: the name proposal, the one-round-trip creation, the presence poll, the
// launcher checks and the follow-up that re-lists the server.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ConnectionState.h"
#include "PelicarteKit/model/DetachedSessions.h"
#include "PelicarteKit/model/Preferences.h"
#include "PelicarteKit/model/SessionCreation.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/WhileAlive.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "PelicarteCore/diagnostics/ConnectionDiagnostic.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QPointer>
#include <QRegularExpression>

#include <array>

namespace pelicarte {

namespace {

using namespace std::chrono_literals;

constexpr int creationCaptureLines = 200;
constexpr quint64 presencePollInterval = 500'000'000;
constexpr quint64 secondLauncherCheckDelay = 1'200'000'000;
constexpr double creationPresenceTimeout = 5.0;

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

} // namespace

ConnectionDiagnostic AppModel::newSessionNoShowDiagnostic() {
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

QString AppModel::suggestedNewSessionName(const QUuid& serverId) const {
    QSet<QString> taken;
    for (const TmuxSession& session : sessionDirectory().sessionsByServerId.get().value(serverId))
        if (!session.socketName)
            taken.insert(session.name);
    for (int n = 1; n <= 999; ++n) {
        const QString name = QStringLiteral("work-") + QString::number(n);
        if (!taken.contains(name))
            return name;
    }
    return QStringLiteral("work-") + QString::number(m_dependencies.clock().toSecsSinceEpoch());
}

std::optional<QString> AppModel::sendKeysCommand(const QString& sessionName, const QString& command,
                                                 const std::optional<QString>& socketName) {
    const QString text = command.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return TmuxCommands::sendTextThenEnter(sessionName, socketName, text);
}

// ---- Launcher checks ----

std::optional<QString> AppModel::launcherBaseCommand(const QString& command) {
    static const QRegularExpression blanks(QStringLiteral("[ \t\n]"));
    for (const QString& word : command.trimmed().split(blanks, Qt::SkipEmptyParts))
        if (!word.contains(QLatin1Char('=')))
            return word;
    return std::nullopt;
}

bool AppModel::containsToken(const QString& token, const QString& text) {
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

bool AppModel::detectMissingLauncher(const QString& paneText, const QString& baseCommand) {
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

QCoro::Task<bool> AppModel::pollForNewTmuxSession(std::shared_ptr<SSHConnection> connection,
                                                  QString sessionName, double timeoutSeconds,
                                                  std::optional<QString> socketName,
                                                  AppModelTaskScope scope) {
    const QString probe = TmuxCommands::tmuxSessionPresenceProbe(sessionName, socketName);
    const QDateTime deadline =
        m_dependencies.clock().addMSecs(static_cast<qint64>(timeoutSeconds * 1000.0));
    while (m_dependencies.clock() < deadline) {
        const std::optional<QString> output = co_await whileAlive(
            this, connection->runCommandOptional(QStringLiteral("pollForNewTmuxSession#01"), probe,
                                                 scope));
        if (output && output->contains(QLatin1String("FOUND")))
            co_return true;
        co_await whileAlive(this, commandPollingSleep(presencePollInterval, scope.cancellation()));
    }
    const std::optional<QString> output = co_await whileAlive(
        this,
        connection->runCommandOptional(QStringLiteral("pollForNewTmuxSession#02"), probe, scope));
    co_return output && output->contains(QLatin1String("FOUND"));
}

// ---- Creating ----

QCoro::Task<std::optional<QString>>
AppModel::createSession(QUuid serverId, NewSessionRequest request, AppModelTaskScope scope) {
    const Server* found = savedServer(serverId);
    if (!found)
        co_return std::nullopt;
    const Server server = *found;
    if (!request.name)
        request.name = suggestedNewSessionName(serverId);
    if (!request.command) {
        const std::optional<TerminalLauncher> launcher = preferences().defaultLauncher();
        request.command = launcher ? launcher->command : QString();
    }
    co_return co_await underNewTerminalAttempt(
        serverId, [&](const ConnectionStateAttempt& attempt) {
            return createSessionOn(server, attempt, request, scope);
        });
}

QCoro::Task<std::optional<QString>> AppModel::underNewTerminalAttempt(QUuid serverId,
                                                                      NewTerminalStart start,
                                                                      SessionWriteSource source) {
    const ConnectionStateAttempt attempt = beginConnectionStateAttempt(serverId, source);
    const QPointer<AppModel> alive(this);
    std::exception_ptr failure;
    try {
        co_return co_await start(attempt);
    } catch (...) {
        failure = std::current_exception();
    }
    const bool cancelled = isCancellation(failure);
    if (alive && cancelled)
        cancelConnectionStateAttempt(attempt);
    else if (alive)
        finishConnectionStateAttempt(attempt,
                                     ConnectionState::failed(serverId, diagnosticOf(failure)));
    if (cancelled)
        throw CancellationError();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> AppModel::createSessionOn(const Server& server,
                                                              const ConnectionStateAttempt& attempt,
                                                              const NewSessionRequest& request,
                                                              const AppModelTaskScope& scope) {
    TmuxService::requireSessionName(*request.name);
    // Everything after the creation looks the session up by the name tmux stores.
    const std::optional<QString> stored = TmuxCommands::storedName(*request.name);
    if (!stored) {
        finishConnectionStateAttempt(
            attempt, ConnectionState::failed(server.id, unstorableNameDiagnostic(*request.name)));
        co_return std::nullopt;
    }
    const QString name = *stored;
    const QString command = *request.command;
    const std::shared_ptr<SSHConnection> connection = co_await whileAlive(this, connectTo(server));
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
        finishConnectionStateAttempt(
            attempt, ConnectionState::failed(server.id, newSessionNoShowDiagnostic()));
        co_return std::nullopt;
    }
    if (const std::optional<QString> base = launcherBaseCommand(command)) {
        co_await whileAlive(this, cancellableSleep(300ms, scope.cancellation()));
        const std::optional<QString> pane = co_await whileAlive(
            this, connection->runCommandOptional(QStringLiteral("createSession#02"),
                                                 creationCapture(name), scope));
        if (pane && detectMissingLauncher(*pane, *base)) {
            finishConnectionStateAttempt(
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

    finishConnectionStateAttempt(attempt, ConnectionState::connected(server.id));
    fileNewSession(server.id, name, std::nullopt, request.fileInto);
    TmuxSession provisional;
    provisional.name = name;
    provisional.windowCount = 1;
    provisional.createdAt = m_dependencies.clock();
    provisional.lastActivityAt = provisional.createdAt;
    if (!command.trimmed().isEmpty())
        provisional.currentCommand = command.trimmed();
    if (isCurrent(attempt.dataLease))
        sessionDirectory().sessionsByServerId.modify([&](QHash<QUuid, QList<TmuxSession>>& map) {
            QList<TmuxSession>& roster = map[server.id];
            if (std::none_of(roster.cbegin(), roster.cend(), [&](const TmuxSession& session) {
                    return sameSessionAddress(session, provisional);
                }))
                roster.append(provisional);
        });
    // The follow-up takes over the connection and its close.
    closing.connection.reset();
    TaskHandle::start(
        [model = QPointer<AppModel>(this),
         followUp = CreationFollowUp{connection, attempt, server.id, name, provisional, command,
                                     scope}](CancellationToken stop) -> QCoro::Task<void> {
            const BackgroundClose closingLater{followUp.connection};
            if (model)
                co_await model->followUpCreation(followUp, model->backgroundCancellation(stop));
        });
    co_return name;
}

void AppModel::fileNewSession(const QUuid& serverId, const QString& name,
                              const std::optional<QString>& socketName,
                              const std::optional<QUuid>& workspaceId) {
    const std::optional<QUuid> target =
        workspaceId ? workspaceId : workspaceList().activeWorkspaceId.get();
    if (!target)
        return;
    WorkspaceItem item;
    item.id = QUuid::createUuid();
    item.serverId = serverId;
    item.tmuxSessionName = name;
    item.socketName = socketName;
    workspaceList().addItem(item, *target);
}

QCoro::Task<void> AppModel::followUpCreation(CreationFollowUp followUp,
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
    const bool current = isCurrent(followUp.attempt.dataLease);
    if (current && (fresh || sessionDirectory().sessionsByServerId.get().contains(serverId)))
        sessionDirectory().sessionsByServerId.modify([&](QHash<QUuid, QList<TmuxSession>>& map) {
            if (fresh) {
                QList<TmuxSession> roster = *fresh;
                for (const TmuxSession& kept : map.value(serverId))
                    if (kept.name == followUp.name &&
                        std::none_of(roster.cbegin(), roster.cend(),
                                     [&](const TmuxSession& listed) {
                                         return sameSessionAddress(listed, kept);
                                     }))
                        roster.append(kept);
                map.insert(serverId, roster);
            } else if (map.contains(serverId)) {
                map[serverId].removeIf([&](const TmuxSession& session) {
                    return sameSessionAddress(session, followUp.provisional);
                });
            }
        });
    if (fresh && current) {
        workspaceList().backfillUnfiledSessions(serverId);
        backfillCachedTitles(serverId);
    }
    if (fresh)
        co_await whileAlive(this, applySidecarTitles(serverId, service, cancellation));

    const std::optional<QString> base = launcherBaseCommand(followUp.command);
    if (!base)
        co_return;
    try {
        co_await whileAlive(this, commandPollingSleep(secondLauncherCheckDelay, cancellation));
    } catch (...) {
        co_return;
    }
    const std::optional<QString> pane = co_await whileAlive(
        this, followUp.connection->runCommandOptional(
                  QStringLiteral("createSession#03"), creationCapture(followUp.name),
                  followUp.scope.withCancellation(cancellation)));
    if (detectMissingLauncher(pane.value_or(QString()), *base))
        detachedSessions().missingLauncherHint.set(
            MissingLauncherHint{serverId, followUp.name, *base});
}

} // namespace pelicarte
