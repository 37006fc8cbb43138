// The model's wiring of the agent accounts: the connections, the new-terminal attempt, the
// session listing and the filing a start or a switch asks of other features.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"

#include "PelicarteKit/model/SessionCreation.h"
#include "PelicarteKit/model/SessionDiscovery.h"
#include "PelicarteKit/model/TokenAccounts.h"
#include "PelicarteKit/servers/ConnectionState.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/titles/SessionTitles.h"

namespace pelicarte {

std::unique_ptr<TokenAccounts> AppModel::Wiring::makeTokenAccounts(AppModel& model) {
    TokenAccounts::FollowUps followUps{
        .underNewTerminalAttempt =
            [&model](QUuid serverId, TokenAccounts::NewTerminalStart start) {
                return model.sessionCreation().underNewTerminalAttempt(serverId, std::move(start));
            },
        .pollForNewTmuxSession =
            [&model](std::shared_ptr<SSHConnection> connection, QString sessionName,
                     double timeoutSeconds, std::optional<QString> socketName,
                     AppModelTaskScope scope) {
                return model.sessionCreation().pollForNewTmuxSession(
                    std::move(connection), std::move(sessionName), timeoutSeconds,
                    std::move(socketName), std::move(scope));
            },
        .mergeSessionList =
            [&model](const QUuid& serverId, const QList<TmuxSession>& fresh) {
                return model.sessionDiscovery().mergeSessionList(serverId, fresh);
            },
        .fileNewSession =
            [&model](QUuid serverId, QString name, std::optional<QString> socketName,
                     std::optional<QUuid> fileInto) {
                model.sessionCreation().fileNewSession(serverId, name, socketName, fileInto);
            },
        .forgetSessionEverywhere =
            [&model](const QUuid& serverId, const QString& sessionName,
                     const std::optional<QString>& socketName) {
                model.sessionDiscovery().forgetSessionEverywhere(serverId, sessionName, socketName);
            },
    };
    return std::make_unique<TokenAccounts>(
        TokenAccounts::Sources{.connections = model.m_serverConnections.get(),
                               .model = &model,
                               .directory = model.m_sessionDirectory.get(),
                               .savedServers = model.m_savedServers.get(),
                               .titles = model.m_sessionTitles.get(),
                               .accountSocket =
                                   QString::fromLatin1(TokenAccounts::doSomethingForMeSocketName)},
        std::move(followUps));
}

} // namespace pelicarte
