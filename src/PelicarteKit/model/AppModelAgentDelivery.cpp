// Delivering text to agents: into a listed session once its agent's turn comes, or into a new
// agent session started for it; the wait for a new agent and the rules that pick a server.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/DispatchError.h"
#include "PelicarteKit/model/Favorites.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/status/SessionStatus.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "PelicarteCore/tmux/TmuxService.h"

namespace pelicarte {

namespace {

constexpr int deliveryCaptureLines = 200;
constexpr qint64 turnWaitMilliseconds = 8000;
constexpr quint64 turnWaitPoll = 700'000'000;
constexpr quint64 readinessPoll = 900'000'000;
constexpr quint64 readinessSettle = 400'000'000;
constexpr double newAgentReadyTimeout = 45.0;
constexpr int sessionNameLimit = 40;
constexpr int freeNameLimit = 999;

QStringList readinessMarks(const AgentProfile& profile) {
    QStringList marks = profile.bannerMarkers + profile.readyMarkers + profile.busyMarkers;
    if (profile.promptGlyph != QLatin1String(">"))
        marks.append(profile.promptGlyph);
    if (profile.kind == AgentKind::claude)
        marks << QStringLiteral("\u23F5\u23F5") << QStringLiteral("? for shortcuts");
    return marks;
}

bool showsReadinessMark(const QString& text, const QStringList& marks) {
    return std::any_of(marks.cbegin(), marks.cend(),
                       [&](const QString& mark) { return !mark.isEmpty() && text.contains(mark); });
}

} // namespace

// ---- Waiting for a new agent ----

QCoro::Task<bool> AppModel::waitForAgentReady(std::shared_ptr<SSHConnection> connection,
                                              std::optional<QString> socketName,
                                              QString sessionName, double timeout,
                                              AgentProfile profile, AppModelTaskScope scope) {
    const QStringList marks = readinessMarks(profile);
    const QString capture =
        TmuxCommands::capturePaneScrollbackPlain(sessionName, socketName, deliveryCaptureLines);
    const QDateTime deadline =
        m_dependencies.clock().addMSecs(static_cast<qint64>(timeout * 1000.0));
    while (m_dependencies.clock() < deadline) {
        const std::optional<QString> screen = co_await whileAlive(
            this,
            connection->runCommandOptional(QStringLiteral("waitForAgentReady#01"), capture, scope));
        if (showsReadinessMark(screen.value_or(QString()), marks)) {
            co_await whileAlive(this, commandPollingSleep(readinessSettle, scope.cancellation()));
            co_return true;
        }
        co_await whileAlive(this, commandPollingSleep(readinessPoll, scope.cancellation()));
    }
    co_return false;
}

// ---- Into a listed session ----

QCoro::Task<void> AppModel::sendText(QUuid serverId, QString sessionName,
                                     std::optional<QString> socketName, QString payload,
                                     AppModelTaskScope scope) {
    const Server* found = savedServer(serverId);
    if (!found)
        throw DispatchError::noServer();
    const Server server = *found;
    TmuxService::requireSessionName(sessionName);
    const std::shared_ptr<SSHConnection> connection = co_await whileAlive(this, connectTo(server));
    const BackgroundClose closing{connection};
    const auto state =
        statusSampling().sessionStates.get().constFind({serverId, sessionName, socketName});
    if (state == statusSampling().sessionStates.get().cend() || *state != AwaitingState::agentReady)
        co_await whileAlive(this, waitForSessionTurn(connection, sessionName, socketName, scope));
    const std::optional<double> recency =
        secondsSinceLastHumanKeystroke(serverId, sessionName, socketName);
    co_await whileAlive(
        this, pasteIntoSession(connection, socketName, sessionName, payload, recency, scope));
}

// Past the deadline the text goes anyway: the paste judges the screen once more itself.
QCoro::Task<void> AppModel::waitForSessionTurn(const std::shared_ptr<SSHConnection>& connection,
                                               const QString& sessionName,
                                               const std::optional<QString>& socketName,
                                               const AppModelTaskScope& scope) {
    const QString capture =
        TmuxCommands::capturePaneScrollbackPlain(sessionName, socketName, deliveryCaptureLines);
    const QDateTime deadline = m_dependencies.clock().addMSecs(turnWaitMilliseconds);
    while (m_dependencies.clock() < deadline) {
        const std::optional<QString> screen = co_await whileAlive(
            this, connection->runCommandOptional(QStringLiteral("waitForSessionTurnReady#01"),
                                                 capture, scope));
        const std::optional<AwaitingState> verdict = SessionStatus::detect(
            {.scrollbackTail = screen.value_or(QString()), .hasEverSeenAgent = true});
        if (verdict == AwaitingState::agentReady)
            co_return;
        co_await whileAlive(this, commandPollingSleep(turnWaitPoll, scope.cancellation()));
    }
}

std::optional<double>
AppModel::secondsSinceLastHumanKeystroke(const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName) const {
    for (const RecentlyUsedSession& entry : favorites().recentlyUsedSessions.get())
        if (entry.serverId == serverId && entry.tmuxSessionName == sessionName &&
            entry.socketName == socketName)
            return entry.lastUsedAt.msecsTo(m_dependencies.clock()) / 1000.0;
    return std::nullopt;
}

// ---- Into a new agent session ----

QCoro::Task<QString> AppModel::createAgentSessionAndSend(std::optional<QString> suggestedName,
                                                         QString payload, AppModelTaskScope scope) {
    const std::optional<QUuid> serverId = doSomethingForMeTargetServerId();
    const Server* found = serverId ? savedServer(*serverId) : nullptr;
    if (!found)
        throw DispatchError::noServer();
    const Server server = *found;
    const QString socket = QString::fromLatin1(doSomethingForMeSocketName);
    const AgentProfile& profile = AgentProfile::claude();
    const QString wanted =
        sanitizedSessionName(suggestedName).value_or(suggestedNewSessionName(server.id));
    TmuxService::requireSessionName(wanted);

    const std::shared_ptr<SSHConnection> connection = co_await whileAlive(this, connectTo(server));
    const BackgroundClose closing{connection};
    co_await whileAlive(this, ensureManagedLauncherAvailable(connection, profile.launcher, scope));
    const QString name =
        co_await whileAlive(this, freeSessionName(connection, wanted, socket, scope));
    const std::optional<QString> start = TmuxCommands::newLauncherNextSession(
        name, profile.launcher, TmuxCommands::ExistingSession::fail);
    if (!start)
        throw DispatchError::managedLauncherUnavailable(profile.launcher);
    co_await whileAlive(this, connection->runCommand(QStringLiteral("createAgentSessionAndSend#01"),
                                                     *start, scope));
    co_await whileAlive(
        this, waitForAgentReady(connection, socket, name, newAgentReadyTimeout, profile, scope));
    co_await whileAlive(this,
                        pasteIntoSession(connection, socket, name, payload, std::nullopt, scope));

    const TmuxService service(connection);
    const QList<TmuxSession> fresh =
        co_await whileAlive(this, service.listSessions(scope.cancellation()));
    const QList<TmuxSession> merged = mergeSessionList(server.id, fresh);
    sessionDirectory().sessionsByServerId.modify(
        [&](QHash<QUuid, QList<TmuxSession>>& map) { map.insert(server.id, merged); });
    fileNewSession(server.id, name, socket, std::nullopt);
    backfillCachedTitles(server.id);
    co_await whileAlive(this, applySidecarTitles(server.id, service, scope.cancellation()));
    co_return name;
}

// tmux's -A would attach to a running session of that name and type into someone else's work.
QCoro::Task<QString> AppModel::freeSessionName(std::shared_ptr<SSHConnection> connection,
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

std::optional<QUuid> AppModel::doSomethingForMeTargetServerId() const {
    const QList<Server>& servers = sessionDirectory().servers.get();
    const QList<RecentlyUsedSession>& recent = favorites().recentlyUsedSessions.get();
    if (!recent.isEmpty() && savedServer(recent.first().serverId))
        return recent.first().serverId;
    if (servers.isEmpty())
        return std::nullopt;
    return servers.first().id;
}

std::optional<QUuid> AppModel::newSessionRecentServerId() const {
    const RecentlyUsedSession* latest = nullptr;
    for (const RecentlyUsedSession& entry : favorites().recentlyUsedSessions.get())
        if (entry.lastUsedAt >= m_runStartedAt &&
            (!latest || entry.lastUsedAt > latest->lastUsedAt))
            latest = &entry;
    return latest ? std::optional(latest->serverId) : std::nullopt;
}

std::optional<QUuid> AppModel::newSessionDefaultServerId() const {
    for (const Server& server : sessionDirectory().servers.get())
        if (server.isDefault)
            return server.id;
    return std::nullopt;
}

std::optional<QString> AppModel::sanitizedSessionName(const std::optional<QString>& suggested) {
    if (!suggested)
        return std::nullopt;
    QString name = *suggested;
    name.replace(QLatin1Char(':'), QLatin1Char(' '))
        .replace(QLatin1Char('.'), QLatin1Char(' '))
        .remove(QLatin1Char('\''))
        .remove(QLatin1Char('"'));
    name = name.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    const QList<uint> scalars = name.toUcs4();
    QString cut;
    for (qsizetype i = 0; i < std::min<qsizetype>(scalars.size(), sessionNameLimit); ++i) {
        const char32_t scalar = scalars[i];
        cut += QString::fromUcs4(&scalar, 1);
    }
    return cut;
}

} // namespace pelicarte
