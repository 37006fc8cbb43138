// The model's wiring of the agent text delivery: the saved servers, sampled states, recent use and
// connections it reads; and the new agent session started for a delivery, with the rules that pick
// its server.
#include "PelicarteKit/model/AgentDelivery.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/DispatchError.h"
#include "PelicarteKit/model/Favorites.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "PelicarteCore/tmux/TmuxService.h"

namespace pelicarte {

namespace {

constexpr double newAgentReadyTimeout = 45.0;
constexpr int freeNameLimit = 999;

} // namespace

std::unique_ptr<AgentDelivery> AppModel::makeAgentDelivery() {
    return std::make_unique<AgentDelivery>(
        AgentDelivery::Sources{.directory = m_sessionDirectory.get(),
                               .statusSampling = m_statusSampling.get(),
                               .favorites = m_favorites.get(),
                               .clock = [this] { return m_dependencies.clock(); },
                               .commandPollingSleep =
                                   [this](quint64 nanoseconds, CancellationToken cancellation) {
                                       return commandPollingSleep(nanoseconds,
                                                                  std::move(cancellation));
                                   }},
        AgentDelivery::FollowUps{
            .connect = [this](const Server& server) { return connectTo(server); }});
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
    const QString wanted = AgentDelivery::sanitizedSessionName(suggestedName)
                               .value_or(suggestedNewSessionName(server.id));
    TmuxService::requireSessionName(wanted);

    const std::shared_ptr<SSHConnection> connection = co_await whileAlive(this, connectTo(server));
    const BackgroundClose closing{connection};
    co_await whileAlive(
        this, agentDelivery().ensureManagedLauncherAvailable(connection, profile.launcher, scope));
    const QString name =
        co_await whileAlive(this, freeSessionName(connection, wanted, socket, scope));
    const std::optional<QString> start = TmuxCommands::newLauncherNextSession(
        name, profile.launcher, TmuxCommands::ExistingSession::fail);
    if (!start)
        throw DispatchError::managedLauncherUnavailable(profile.launcher);
    co_await whileAlive(this, connection->runCommand(QStringLiteral("createAgentSessionAndSend#01"),
                                                     *start, scope));
    co_await whileAlive(this, agentDelivery().waitForAgentReady(
                                  connection, socket, name, newAgentReadyTimeout, profile, scope));
    co_await whileAlive(this, agentDelivery().pasteIntoSession(connection, socket, name, payload,
                                                               std::nullopt, scope));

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

} // namespace pelicarte
