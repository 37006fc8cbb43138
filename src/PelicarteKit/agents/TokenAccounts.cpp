// Agent accounts on a server: the account list, starting a session on an account, and moving a
// session to another account.
#include "PelicarteKit/agents/TokenAccounts.h"
#include "PelicarteKit/creation/SessionCreationAsking.h"
#include "PelicarteKit/discovery/SessionDiscoveryAsking.h"
#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/servers/BackgroundClose.h"
#include "PelicarteKit/servers/ConnectionState.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/titles/SessionTitlesAsking.h"

#include "PelicarteCore/concurrency/WhileAlive.h"
#include "PelicarteCore/model/KctokenListParser.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QPointer>

namespace pelicarte {

namespace {

const QString tokenLookupCommand =
    QStringLiteral("bash -lc 'kctoken check all --cache --json' 2>/dev/null || true");
constexpr double accountSessionPresenceTimeout = 5.0;
constexpr int accountSessionNameLimit = 999;

bool isLoginRejection(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SSHError& failure) {
        return failure.kind() == SSHError::Kind::authenticationFailed;
    } catch (...) {
        return false;
    }
}

} // namespace

TokenAccounts::TokenAccounts(Sources sources) : m_sources(std::move(sources)) {}

std::optional<QString> TokenAccountsReading::lookupOutcomeText(TokenLookupOutcome outcome) {
    switch (outcome) {
    case TokenLookupOutcome::notRun:
        return std::nullopt;
    case TokenLookupOutcome::foundNone:
        return QObject::tr("No Claude accounts found on this server");
    case TokenLookupOutcome::unreachable:
        return QObject::tr("Couldn't reach the server to look up accounts");
    case TokenLookupOutcome::authRejected:
        return QObject::tr("The server refused this device's key — re-install it on the server");
    }
    return std::nullopt;
}

// ---- The account list ----

QCoro::Task<void> TokenAccounts::refreshTokenInventory(QUuid serverId, AppModelTaskScope scope) {
    const Server* found = m_sources.savedServers.savedServer(serverId);
    if (!found || m_tokenRefreshInFlight.get().contains(serverId))
        co_return;
    const Server server = *found;
    m_tokenRefreshInFlight.modify([&](QSet<QUuid>& ids) { ids.insert(serverId); });
    const QPointer<TokenAccounts> alive(this);
    std::optional<TokenLookupOutcome> outcome;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<SSHConnection> connection =
            co_await whileAlive(this, m_sources.connections.connectTo(server));
        const BackgroundClose closing{connection};
        const QString output = co_await whileAlive(
            this, connection->runCommand(QStringLiteral("refreshTokenInventory#01"),
                                         tokenLookupCommand, scope));
        const QList<TokenAccount> accounts = KctokenListParser::parse(output);
        co_await whileAlive(this, AppModelCommandSuccessPublication::check(
                                      scope, QStringLiteral("refreshTokenInventory")));
        m_tokenAccountsByServerId.modify(
            [&](QHash<QUuid, QList<TokenAccount>>& map) { map.insert(serverId, accounts); });
        outcome = accounts.isEmpty() ? TokenLookupOutcome::foundNone : TokenLookupOutcome::notRun;
    } catch (const CancellationError&) {
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure)
        outcome = isLoginRejection(failure) ? TokenLookupOutcome::authRejected
                                            : TokenLookupOutcome::unreachable;
    if (outcome)
        m_tokenLookupOutcomeByServerId.modify(
            [&](QHash<QUuid, TokenLookupOutcome>& map) { map.insert(serverId, *outcome); });
    m_tokenRefreshInFlight.modify([&](QSet<QUuid>& ids) { ids.remove(serverId); });
}

// ---- Names and the start command ----

// A leading "-" would reach the launcher as an option rather than as the account.
bool TokenAccounts::isAcceptableAccountEmail(const QString& email) {
    return !email.startsWith(u'-') && std::all_of(email.cbegin(), email.cend(), [](QChar c) {
        return (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == u'@' || c == u'.' ||
               c == u'_' || c == u'+' || c == u'-';
    });
}

// All names taken gives none: starting under a taken name would fail, or worse reach the
// existing session.
std::optional<QString> TokenAccounts::accountSessionName(const QUuid& serverId,
                                                         const QString& email) const {
    const QStringList pieces = email.split(QLatin1Char('@'), Qt::SkipEmptyParts);
    QString local = pieces.isEmpty() ? QStringLiteral("session") : pieces.first();
    const QString base = QStringLiteral("kc-") + local.replace(QLatin1Char('.'), QLatin1Char('-'));
    QSet<QString> taken;
    for (const TmuxSession& session :
         m_sources.directory.sessionsByServerId().get().value(serverId))
        taken.insert(session.name);
    if (!taken.contains(base))
        return base;
    for (int n = 2; n <= accountSessionNameLimit; ++n) {
        const QString candidate = base + QLatin1Char('-') + QString::number(n);
        if (!taken.contains(candidate))
            return candidate;
    }
    return std::nullopt;
}

// The start records the session as this device's, as a created one does.
QString TokenAccounts::accountStartCommand(const QString& sessionName, const QString& email) {
    return TmuxCommands::newTokenAccountSession(sessionName, email) + QStringLiteral(" && { ") +
           QLatin1String(SessionCreationAsking::sessionOwnershipRecorderPath) +
           QStringLiteral(" '") + TmuxCommands::escape(sessionName) +
           QStringLiteral("' 2>/dev/null || true; }");
}

// ---- Starting and switching ----

QCoro::Task<std::optional<QString>>
TokenAccounts::createSessionUsingToken(QUuid serverId, QString email, std::optional<QUuid> fileInto,
                                       AppModelTaskScope scope) {
    if (!isAcceptableAccountEmail(email))
        co_return std::nullopt;
    const Server* found = m_sources.savedServers.savedServer(serverId);
    if (!found)
        co_return std::nullopt;
    const Server server = *found;
    const std::optional<QString> name = accountSessionName(serverId, email);
    if (!name)
        co_return std::nullopt;
    co_return co_await m_sources.creation.underNewTerminalAttempt(
        serverId, [&](const ConnectionStateAttempt& attempt) {
            return startAccountSession(server, attempt, *name, email, fileInto, scope);
        });
}

QCoro::Task<std::optional<QString>> TokenAccounts::startAccountSession(
    const Server& server, const ConnectionStateAttempt& attempt, const QString& name,
    const QString& email, const std::optional<QUuid>& fileInto, const AppModelTaskScope& scope) {
    const std::shared_ptr<SSHConnection> connection =
        co_await whileAlive(this, m_sources.connections.connectTo(server));
    const BackgroundClose closing{connection};
    co_await whileAlive(this, connection->runCommand(QStringLiteral("createSessionUsingToken#01"),
                                                     accountStartCommand(name, email), scope));
    const bool present = co_await whileAlive(
        this, m_sources.creation.pollForNewTmuxSession(
                  connection, name, accountSessionPresenceTimeout, m_sources.accountSocket, scope));
    if (!present) {
        finishStartAttempt(attempt, false);
        co_return std::nullopt;
    }
    const TmuxService service(connection);
    const QList<TmuxSession> fresh =
        co_await whileAlive(this, service.listSessions(scope.cancellation()));
    const QList<TmuxSession> merged = m_sources.discovery.mergeSessionList(server.id, fresh);
    if (m_sources.connections.isCurrent(attempt.dataLease))
        m_sources.discovery.adoptRoster(server.id, merged);
    m_sources.creation.fileNewSession(server.id, name, m_sources.accountSocket, fileInto);
    m_sources.titles.backfillCachedTitles(server.id);
    co_await whileAlive(
        this, m_sources.titles.applySidecarTitles(server.id, service, scope.cancellation()));
    finishStartAttempt(attempt, true);
    co_return name;
}

QCoro::Task<std::optional<QString>>
TokenAccounts::reconnectSessionUsingToken(QUuid serverId, AccountSwitch change,
                                          AppModelTaskScope scope) {
    const std::optional<QString> name = co_await whileAlive(
        this, createSessionUsingToken(serverId, change.withAccount, change.fileInto, scope));
    if (!name)
        co_return std::nullopt;
    const Server* found = m_sources.savedServers.savedServer(serverId);
    if (!found)
        co_return name;
    const Server server = *found;
    const CancellationToken& cancellation = scope.cancellation();
    // The old session's items go only once tmux confirmed the kill; any failure keeps the rest.
    try {
        const std::shared_ptr<SSHConnection> connection =
            co_await whileAlive(this, m_sources.connections.connectTo(server));
        const BackgroundClose closing{connection};
        const TmuxService service(connection);
        co_await whileAlive(this,
                            service.killSession(change.replacing, change.socketName, cancellation));
        m_sources.discovery.forgetSessionEverywhere(serverId, change.replacing, change.socketName);
        const QList<TmuxSession> fresh =
            co_await whileAlive(this, service.listSessions(cancellation));
        const QList<TmuxSession> merged = m_sources.discovery.mergeSessionList(serverId, fresh);
        m_sources.discovery.adoptRoster(serverId, merged);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
    }
    co_return name;
}

void TokenAccounts::finishStartAttempt(const ConnectionStateAttempt& attempt, bool shown) {
    const QUuid& serverId = attempt.dataLease.serverId;
    m_sources.connections.finishConnectionStateAttempt(
        attempt, shown ? ConnectionState::connected(serverId)
                       : ConnectionState::failed(
                             serverId, SessionCreationAsking::newSessionNoShowDiagnostic()));
}

} // namespace pelicarte
