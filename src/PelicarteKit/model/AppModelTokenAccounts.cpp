// The model's wiring of the agent accounts: the connections, the new-terminal attempt, the
// session listing and the filing a start or a switch asks of other features.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/model/ConnectionState.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/SessionCreation.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionDiscovery.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/TokenAccounts.h"
#include "PelicarteKit/model/WhileAlive.h"

namespace pelicarte {

std::unique_ptr<TokenAccounts> AppModel::makeTokenAccounts() {
    TokenAccounts::FollowUps followUps{
        .connect = [this](const Server& server) { return serverConnections().connectTo(server); },
        .underNewTerminalAttempt =
            [this](QUuid serverId, TokenAccounts::NewTerminalStart start) {
                return sessionCreation().underNewTerminalAttempt(serverId, std::move(start));
            },
        .pollForNewTmuxSession =
            [this](std::shared_ptr<SSHConnection> connection, QString sessionName,
                   double timeoutSeconds, std::optional<QString> socketName,
                   AppModelTaskScope scope) {
                return sessionCreation().pollForNewTmuxSession(
                    std::move(connection), std::move(sessionName), timeoutSeconds,
                    std::move(socketName), std::move(scope));
            },
        .finishStartAttempt =
            [this](const ConnectionStateAttempt& attempt, bool shown) {
                const QUuid& serverId = attempt.dataLease.serverId;
                serverConnections().finishConnectionStateAttempt(
                    attempt, shown ? ConnectionState::connected(serverId)
                                   : ConnectionState::failed(
                                         serverId, SessionCreation::newSessionNoShowDiagnostic()));
            },
        .mergeSessionList =
            [this](const QUuid& serverId, const QList<TmuxSession>& fresh) {
                return sessionDiscovery().mergeSessionList(serverId, fresh);
            },
        .isCurrent =
            [this](const SessionWriteLease& dataLease) {
                return serverConnections().isCurrent(dataLease);
            },
        .fileNewSession = [this](QUuid serverId, QString name, std::optional<QString> socketName,
                                 std::optional<QUuid> fileInto, const TmuxService& service,
                                 CancellationToken cancellation) -> QCoro::Task<void> {
            sessionCreation().fileNewSession(serverId, name, socketName, fileInto);
            sessionTitles().backfillCachedTitles(serverId);
            co_await whileAlive(
                this, sessionTitles().applySidecarTitles(serverId, service, cancellation));
        },
        .forgetSessionEverywhere =
            [this](const QUuid& serverId, const QString& sessionName,
                   const std::optional<QString>& socketName) {
                sessionDiscovery().forgetSessionEverywhere(serverId, sessionName, socketName);
            },
    };
    return std::make_unique<TokenAccounts>(
        TokenAccounts::Sources{.model = this,
                               .directory = m_sessionDirectory.get(),
                               .accountSocket =
                                   QString::fromLatin1(TokenAccounts::doSomethingForMeSocketName)},
        std::move(followUps));
}

} // namespace pelicarte
